// `cmake --install` by a root with umask 027, to a prefix given relative to the working folder that
// makes a 100-character path (InstallTrees.cmake): everything it writes names the absolute prefix,
// and every user can read and run what it installed.

#include "PackagingTools.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kRelativeRoot = QStringLiteral(PACKAGING_TREES "/relative");

// The working folder held only the prefix the installation was given.
QString installedPrefix()
{
    const QStringList made = QDir(kRelativeRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    return made.size() == 1 ? kRelativeRoot + QLatin1Char('/') + made.first() : QString();
}

TEST(InstalledToARelativeLongPrefix, EveryPathWrittenNamesTheAbsolutePrefix)
{
    const QString prefix = installedPrefix();
    ASSERT_FALSE(prefix.isEmpty()) << "expected the prefix alone in " << kRelativeRoot.toStdString();
    ASSERT_GE(prefix.size(), 100);

    const QStringList entries = QDir(prefix + QStringLiteral("/share/applications")).entryList({QStringLiteral("*.desktop")});
    EXPECT_GE(entries.size(), 10);
    for (const QString& name : entries) {
        SCOPED_TRACE(name.toStdString());
        const QString exec = desktopEntry(prefix + QStringLiteral("/share/applications/") + name).value(QStringLiteral("Exec"));
        const QString program = exec.section(QLatin1Char(' '), 0, 0);
        EXPECT_TRUE(program.startsWith(prefix + QStringLiteral("/bin/"))) << exec.toStdString();
        EXPECT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    }

    const QString helper = prefix + QStringLiteral("/lib/desksuite/Ascender.app/Contents/Linux/ascender-open");
    for (const QString& action : {prefix + QStringLiteral("/share/polkit-1/actions/org.desksuite.ascender.policy"),
                                  prefix + QStringLiteral("/lib/desksuite/Ascender.app/Contents/Resources/org.desksuite.ascender.policy")}) {
        QFile file(action);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << action.toStdString();
        EXPECT_TRUE(file.readAll().contains("<annotate key=\"org.freedesktop.policykit.exec.path\">" + helper.toUtf8() + "</annotate>"))
            << action.toStdString();
    }

    // The root helper loads the suite's libraries from the absolute folder, and finds them all.
    EXPECT_EQ(dynamicOf(helper).runpath, prefix + QStringLiteral("/lib/desksuite/lib"));
    const ToolRun ldd = run(QStringLiteral("ldd"), {helper});
    EXPECT_EQ(ldd.status, 0) << ldd.err.toStdString();
    EXPECT_FALSE(ldd.out.contains(QStringLiteral("not found"))) << ldd.out.toStdString();
    EXPECT_TRUE(ldd.out.contains(prefix + QStringLiteral("/lib/desksuite/lib/libPlatformCore"))) << ldd.out.toStdString();

    // No other run path names a folder relative to the working folder.
    const QStringList objects = elfFilesBelow(prefix);
    EXPECT_GT(objects.size(), 30);
    for (const QString& object : objects)
        for (const QString& entry : dynamicOf(object).runpath.split(QLatin1Char(':'), Qt::SkipEmptyParts))
            EXPECT_TRUE(entry.startsWith(QLatin1Char('/')) || entry.startsWith(QStringLiteral("$ORIGIN")))
                << object.toStdString() << ": " << entry.toStdString();
}

// The root helper's run path has room for a prefix of about 3800 characters; a longer one is
// refused with the reason, and nothing is written.
TEST(InstalledToARelativeLongPrefix, APrefixTooLongForTheHelperIsRefusedBeforeAnythingIsWritten)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    QString prefix = scratch.path();
    while (prefix.size() < 4000)
        prefix += QLatin1Char('/') + QString(200, QLatin1Char('q'));
    const ToolRun install = run(QStringLiteral("cmake"), {QStringLiteral("--install"), QStringLiteral(SUITE_BUILD_DIR), QStringLiteral("--prefix"), prefix});
    EXPECT_NE(install.status, 0);
    EXPECT_TRUE(install.err.contains(QStringLiteral("prefix is too long"))) << install.err.toStdString();
    EXPECT_TRUE(QDir(scratch.path()).isEmpty());
}

TEST(InstalledUnderARestrictiveUmask, EveryFolderAndFileIsReadableByEveryone)
{
    const QString prefix = installedPrefix();
    ASSERT_FALSE(prefix.isEmpty());
    int checked = 0;
    const auto check = [&](const QString& path) {
        struct stat status = {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
        const mode_t mode = status.st_mode & 07777;
        if (S_ISDIR(status.st_mode)) {
            EXPECT_EQ(mode, 0755u) << path.toStdString();
        } else if (S_ISREG(status.st_mode)) {
            EXPECT_TRUE(mode == 0644u || mode == 0755u) << path.toStdString() << ": " << std::oct << mode;
        }
        ++checked;
    };
    check(prefix);
    QDirIterator it(prefix, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        check(it.next());
    EXPECT_GT(checked, 100);
}

TEST(InstalledUnderARestrictiveUmask, AnotherUserStartsAProgramAndReadsTheMenuEntries)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run as another user";
    const QString prefix = installedPrefix();
    ASSERT_FALSE(prefix.isEmpty());
    const QStringList asNobody = {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"), QStringLiteral("--clear-groups"),
                                  QStringLiteral("env"), QStringLiteral("-i"), QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                                  QStringLiteral("HOME=/nonexistent")};
    // Its libraries (the suite's and Qt's platform plug-in) load and it answers.
    const ToolRun help = run(QStringLiteral("setpriv"), asNobody + QStringList{prefix + QStringLiteral("/bin/dockhost"), QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("dockling"))) << help.out.toStdString();

    QStringList readable = {prefix + QStringLiteral("/share/mime/packages/desksuite.xml"),
                            prefix + QStringLiteral("/share/polkit-1/actions/org.desksuite.ascender.policy")};
    for (const QString& name : QDir(prefix + QStringLiteral("/share/applications")).entryList({QStringLiteral("*.desktop")}))
        readable << prefix + QStringLiteral("/share/applications/") + name;
    const ToolRun cat = run(QStringLiteral("setpriv"), asNobody + QStringList{QStringLiteral("cat")} + readable);
    EXPECT_EQ(cat.status, 0) << cat.err.toStdString();
}

// As the package's triggers do: the new types are known and the entries open them at once.
TEST(InstalledWithCmakeInstall, TheDesktopCachesAreRefreshedButNotInAStagedTree)
{
    const QString prefix = installedPrefix();
    ASSERT_FALSE(prefix.isEmpty());
    QFile globs(prefix + QStringLiteral("/share/mime/globs2"));
    ASSERT_TRUE(globs.open(QIODevice::ReadOnly));
    EXPECT_TRUE(globs.readAll().contains(":*.kldock"));
    QFile entries(prefix + QStringLiteral("/share/applications/mimeinfo.cache"));
    ASSERT_TRUE(entries.open(QIODevice::ReadOnly));
    const QByteArray cache = entries.readAll();
    EXPECT_TRUE(cache.contains("org.desksuite.KavelDock.desktop")) << cache.toStdString();
    EXPECT_TRUE(cache.contains("org.desksuite.Diskwright.desktop")) << cache.toStdString();
    if (!QStandardPaths::findExecutable(QStringLiteral("gtk-update-icon-cache")).isEmpty()) {
        EXPECT_TRUE(QFileInfo::exists(prefix + QStringLiteral("/share/icons/hicolor/icon-theme.cache")));
    }

    // A tree staged for a package (DESTDIR) carries no cache: the system's are refreshed where it
    // is installed.
    QDirIterator staged(QStringLiteral(PACKAGING_TREES "/destdir"), QDir::Files, QDirIterator::Subdirectories);
    while (staged.hasNext()) {
        const QString name = QFileInfo(staged.next()).fileName();
        EXPECT_FALSE(name == QLatin1String("mime.cache") || name == QLatin1String("mimeinfo.cache") ||
                     name == QLatin1String("icon-theme.cache"))
            << staged.filePath().toStdString();
    }
}

} // namespace
