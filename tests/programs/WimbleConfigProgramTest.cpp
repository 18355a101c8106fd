#include "SessionBusDaemon.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString kProgram = QStringLiteral(SUITE_PRODUCTS_DIR "/Wimble Config.app/Contents/Linux/Wimble Config");
const QString kService = QStringLiteral("org.desksuite.WimbleConfig");

QString itemFolder(const QTemporaryDir& home)
{
    return home.filePath(QStringLiteral("Library/Wimble"));
}

void writeItemFile(const QTemporaryDir& home, const QByteArray& bytes)
{
    QDir().mkpath(itemFolder(home));
    QFile file(itemFolder(home) + QStringLiteral("/Wimble.plist"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

void stop(QProcess& process)
{
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(5000);
}

// Starts the copy that goes on: it holds the service's name on the bus once it is up.
testing::AssertionResult startRunningCopy(QProcess& program, const SessionBusDaemon& bus, const QTemporaryDir& home)
{
    program.setProcessEnvironment(bus.environment(home.path()));
    program.start(kProgram, {});
    if (!program.waitForStarted(10000))
        return testing::AssertionFailure() << "the program did not start";
    if (!QTest::qWaitFor([&] { return bus.hasOwner(kService); }, 20000))
        return testing::AssertionFailure() << "no copy took the bus name: " << program.readAllStandardError().toStdString();
    return testing::AssertionSuccess();
}

// Starts a second copy, which hands over to the one running and ends without an error.
testing::AssertionResult secondCopyHandsOver(const SessionBusDaemon& bus, const QTemporaryDir& home)
{
    QProcess second;
    second.setProcessEnvironment(bus.environment(home.path()));
    second.start(kProgram, {});
    if (!second.waitForFinished(20000))
        return testing::AssertionFailure() << "the second copy did not end";
    if (second.exitCode() != 0)
        return testing::AssertionFailure() << "the second copy ended with " << second.exitCode() << ": "
                                           << second.readAllStandardError().toStdString();
    return testing::AssertionSuccess();
}

// The item file is read while the program starts, before it knows whether another copy runs:
// only the copy that goes on may set a damaged file aside.
TEST(WimbleConfigProgram, ADamagedItemFileIsSetAsideOnlyByTheCopyThatRuns)
{
    SessionBusDaemon bus;
    QString why;
    ASSERT_TRUE(bus.start(&why)) << why.toStdString();
    const QByteArray damaged("<?xml version=\"1.0\"?><plist version=\"1.0\"><array><dict><key>ITEM_NAME</key>");

    QTemporaryDir firstHome;
    QProcess first;
    ASSERT_TRUE(startRunningCopy(first, bus, firstHome));

    QTemporaryDir home;
    writeItemFile(home, damaged);
    EXPECT_TRUE(secondCopyHandsOver(bus, home));
    EXPECT_EQ(QDir(itemFolder(home)).entryList(QDir::Files), QStringList{"Wimble.plist"});
    stop(first);

    QProcess alone;
    alone.setProcessEnvironment(bus.environment(home.path()));
    alone.start(kProgram, {});
    ASSERT_TRUE(alone.waitForStarted(10000));
    QStringList kept;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            kept = QDir(itemFolder(home)).entryList({QStringLiteral("Wimble.plist.damaged-*")}, QDir::Files);
            return !kept.isEmpty();
        },
        20000))
        << alone.readAllStandardError().toStdString();
    stop(alone);
    ASSERT_EQ(kept.size(), 1);
    QFile copy(itemFolder(home) + QLatin1Char('/') + kept.first());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), damaged);
    EXPECT_FALSE(QFile::exists(itemFolder(home) + QStringLiteral("/Wimble.plist")));
}

// A long list makes the program grow its heap in large pages: it starts, shows the list when a
// second start hands over to it, and leaves the file as it was.
TEST(WimbleConfigProgram, ALongItemListIsReadAndLeftAsItIs)
{
    SessionBusDaemon bus;
    QString why;
    ASSERT_TRUE(bus.start(&why)) << why.toStdString();
    QByteArray list("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n");
    for (int i = 0; i < 3000; ++i)
        list += QStringLiteral("<dict><key>ITEM_NAME</key><string>Report %1.txt</string><key>ITEM_PATH</key>"
                               "<string>/home/someone/Documents/Report %1.txt</string><key>ITEM_TYPE</key>"
                               "<string>Document</string></dict>\n")
                    .arg(i)
                    .toUtf8();
    list += "</array>\n</plist>\n";
    ASSERT_GT(list.size(), 256 * 1024) << "well above what counts as a long list";

    QTemporaryDir home;
    writeItemFile(home, list);
    QProcess program;
    ASSERT_TRUE(startRunningCopy(program, bus, home));
    EXPECT_TRUE(secondCopyHandsOver(bus, home));
    QTest::qWait(500);
    EXPECT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().toStdString();
    stop(program);
    EXPECT_EQ(QDir(itemFolder(home)).entryList(QDir::Files), QStringList{"Wimble.plist"});
    QFile file(itemFolder(home) + QStringLiteral("/Wimble.plist"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), list);
}

} // namespace
