// What Debian's own checker asks of the built package (made by InstallTrees.cmake).

#include "PackagingTools.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

const QString kTrees = QStringLiteral(PACKAGING_TREES);

TEST(DebianPackage, LintianReportsNoError)
{
    // Slow on a large package; the package is stripped, so it takes a minute or so.
    const ToolRun lintian = run(QStringLiteral("lintian"), {QStringLiteral("--tag-display-limit"), QStringLiteral("0"), kTrees + QStringLiteral("/desksuite.deb")},
                                600000);
    ASSERT_NE(lintian.status, -1) << "lintian did not run (scripts/packages.txt installs it): " << lintian.err.toStdString();
    QStringList errors;
    for (const QString& line : lintian.out.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("E: ")))
            errors << line;
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// Symbol tables and debug information stay out of the package; what a program loads remains.
TEST(DebianPackage, ObjectsAreStrippedAndEveryCommandHasAManualPage)
{
    const QString root = kTrees + QStringLiteral("/deb");
    const QStringList objects = elfFilesBelow(root + QStringLiteral("/usr/lib/desksuite"));
    ASSERT_GT(objects.size(), 30);
    for (const QString& object : objects) {
        const ToolRun sections = run(QStringLiteral("readelf"), {QStringLiteral("-S"), QStringLiteral("-W"), object});
        EXPECT_FALSE(sections.out.contains(QStringLiteral(" .symtab")) || sections.out.contains(QStringLiteral(" .debug_info")))
            << object.toStdString();
    }
    const QStringList commands = QDir(root + QStringLiteral("/usr/bin")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    EXPECT_GE(commands.size(), 13);
    for (const QString& command : commands)
        EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/usr/share/man/man1/") + command + QStringLiteral(".1.gz"))) << command.toStdString();
}

} // namespace
