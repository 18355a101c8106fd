#include "DockTestSupport.h"
#include "KLSkinManager.h"
#include "KavelArchiving.h"
#include "KavelDocument.h"
#include "PrivateDisplay.h"
#include "PropertyList.h"
#include "SessionBusDaemon.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString kProgram = QStringLiteral(SUITE_PRODUCTS_DIR "/KavelDock.app/Contents/Linux/KavelDock");
const QString kService = QStringLiteral("org.desksuite.KavelDock");

// A dock file of one tab in the standard skin, as KavelDock saves one.
void writeDock(const QString& path, const QString& tab)
{
    KavelArchiving::registerClasses();
    FakeDocumentHost host(std::make_shared<KLSkinManager>(QString()));
    KavelDocument document(host);
    KavelSkinDataPtr data = KavelSkinData::create();
    KavelViewDataPtr view = KavelViewData::create();
    view->setLabel(tab);
    data->setTabData({view});
    data->setType(QStringLiteral("KLStandard"));
    document.setWindowData(data);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    ASSERT_TRUE(document.saveToFile(path, KavelDocument::kDocumentType));
}

void stop(QProcess& process)
{
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(5000);
}

// Waits until what KavelDock said (kept in log) holds the text count times.
bool waitForLog(QProcess& program, const QByteArray& text, QByteArray* log, int count = 1)
{
    return QTest::qWaitFor(
        [&] {
            *log += program.readAllStandardError();
            return log->count(text) >= count || program.state() == QProcess::NotRunning;
        },
        30000)
        && log->count(text) >= count;
}

// Waits for KavelDock to say it opened the dock.
bool waitForOpened(QProcess& program, const QString& path, QByteArray* log)
{
    return waitForLog(program, "KavelDock: opened the dock " + path.toUtf8() + '\n', log);
}

// The running KavelDock opens the dock a second start names relative to its own folder, not the
// one of the same name in the running copy's folder.
TEST(KavelDockStartFolder, ASecondStartHandsOverTheDockItNamesInItsOwnFolder)
{
    SessionBusDaemon bus;
    QString why;
    ASSERT_TRUE(bus.start(&why)) << why.toStdString();
    QTemporaryDir home;
    QTemporaryDir runningFolder;
    QTemporaryDir secondFolder;
    writeDock(runningFolder.filePath("docks/Work.kldock"), "Running");
    writeDock(secondFolder.filePath("docks/Work.kldock"), "Second");

    QProcess running;
    running.setProcessEnvironment(bus.environment(home.path()));
    running.setWorkingDirectory(runningFolder.path());
    running.start(kProgram, {});
    ASSERT_TRUE(running.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bus.hasOwner(kService); }, 20000))
        << running.readAllStandardError().toStdString();

    QProcess second;
    second.setProcessEnvironment(bus.environment(home.path()));
    second.setWorkingDirectory(secondFolder.path());
    second.start(kProgram, {"docks/Work.kldock"});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();

    QByteArray log;
    EXPECT_TRUE(waitForOpened(running, secondFolder.filePath("docks/Work.kldock"), &log)) << log.toStdString();
    EXPECT_FALSE(log.contains(runningFolder.filePath("docks/Work.kldock").toUtf8())) << log.toStdString();
    stop(running);
}

// KavelDock started in one folder with docks named relative to it, one of them with a control
// character in its name, quits; started again in another folder it opens both again.
TEST(KavelDockStartFolder, DocksNamedRelativeToTheFirstStartAreReopenedByTheNext)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "xdotool is needed to quit KavelDock as a person does";
    PrivateDisplay display;
    if (display.name().isEmpty())
        GTEST_SKIP() << "Xvfb could not be started";
    SessionBusDaemon bus;
    QString why;
    ASSERT_TRUE(bus.start(&why)) << why.toStdString();
    QTemporaryDir home;
    QTemporaryDir firstFolder;
    QTemporaryDir nextFolder;
    const QString odd = QStringLiteral("Bell") + QChar(0x07) + QStringLiteral(".kldock");
    const QStringList docks = {firstFolder.filePath("docks/Plain.kldock"), firstFolder.filePath("docks/" + odd)};
    for (const QString& dock : docks)
        writeDock(dock, "Apps");

    QProcessEnvironment environment = bus.environment(home.path());
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DISPLAY", display.name());
    QProcess first;
    first.setProcessEnvironment(environment);
    first.setWorkingDirectory(firstFolder.path());
    first.start(kProgram, {"docks/Plain.kldock", "docks/" + odd});
    ASSERT_TRUE(first.waitForStarted(10000));
    QByteArray log;
    ASSERT_TRUE(waitForLog(first, "KavelDock: opened the dock ", &log, 2)) << log.toStdString();

    // Ctrl+Q in the dock's window.
    QString window;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            window = QString::fromLatin1(display.run("xdotool", {"search", "--onlyvisible", "--name", "^Plain$"}))
                         .split('\n', Qt::SkipEmptyParts)
                         .value(0);
            return !window.isEmpty();
        },
        20000));
    // Pressed again while KavelDock goes on: a window just mapped may not take the focus yet.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (first.state() == QProcess::NotRunning)
                return true;
            display.run("xdotool", {"windowfocus", "--sync", window});
            display.run("xdotool", {"key", "--clearmodifiers", "ctrl+q"});
            return first.waitForFinished(1000);
        },
        30000))
        << (log + first.readAllStandardError()).toStdString();
    EXPECT_EQ(first.exitCode(), 0);

    QProcess next;
    next.setProcessEnvironment(bus.environment(home.path()));
    next.setWorkingDirectory(nextFolder.path());
    next.start(kProgram, {});
    ASSERT_TRUE(next.waitForStarted(10000));
    QByteArray nextLog;
    for (const QString& dock : docks)
        EXPECT_TRUE(waitForOpened(next, dock, &nextLog)) << nextLog.toStdString();
    EXPECT_FALSE(nextLog.contains("is gone")) << nextLog.toStdString();
    stop(next);
}

} // namespace
