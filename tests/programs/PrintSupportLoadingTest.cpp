#include "MappedFiles.h"
#include "SessionBusDaemon.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Tallyo loads Qt's print support at its first print, not at its start: once the keypad has been
// drawn (its settings are then written), neither the print library nor Qt's is mapped.
TEST(PrintSupportLoadingTest, TallyoStartsWithoutThePrintLibraries)
{
    QTemporaryDir home;
    SessionBusDaemon bus;
    QString why;
    ASSERT_TRUE(bus.start(&why)) << why.toStdString();
    QProcess tallyo;
    tallyo.setProcessEnvironment(bus.environment(home.path()));
    tallyo.start(QStringLiteral(SUITE_PRODUCTS_DIR "/Tallyo.app/Contents/Linux/Tallyo"), {});
    ASSERT_TRUE(tallyo.waitForStarted(10000));
    const QString settings = home.path() + QStringLiteral("/Library/Preferences/org.desksuite.Tallyo.plist");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(settings); }, 20000))
        << tallyo.readAllStandardError().toStdString();

    const QStringList mapped = mappedFiles(tallyo.processId());
    EXPECT_FALSE(mapped.filter(QStringLiteral("/libPlatformUi.so")).isEmpty()) << mapped.join(' ').toStdString();
    for (const QStringList& printing : {mapped.filter(QStringLiteral("libPlatformPrint")),
                                        mapped.filter(QStringLiteral("libQt6PrintSupport"))})
        EXPECT_TRUE(printing.isEmpty()) << printing.join(' ').toStdString();

    tallyo.terminate();
    if (!tallyo.waitForFinished(5000))
        tallyo.kill();
    tallyo.waitForFinished(5000);
}

} // namespace
