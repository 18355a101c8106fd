#include "PictureProbe.h"
#include "SessionBusDaemon.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

ProbeRun probe(const PrivateDisplay& display, const QProcessEnvironment& environment, bool warmUp)
{
    QStringList arguments;
    if (warmUp)
        arguments.append("--warm-up");
    return runPictureProbe(display, environment, QStringLiteral(TRAY_ALERT_PROBE), arguments, true);
}

} // namespace

// The start's warm-up asks the desktop for a tray and looks the alert's icons up on other threads;
// Qt keeps what they found. The alert the main thread then makes is the one Qt makes when it does
// everything at once: the same answer, picture (every pixel, at 1x and 2x, with the system's icon
// theme, with none, and with one that has the icons), texts, buttons and keys.
TEST(WimbleMenuStart, TheWarmedUpAlertIsTheOneQtMakesAtOnce)
{
    PrivateDisplay display;
    if (display.name().isEmpty())
        GTEST_SKIP() << "Xvfb could not be started";
    // The test's own theme has a warning and an OK icon at two sizes each, so the alert's icons come
    // from it, at the size its scale asks for.
    const IconThemeChoices themes({{"16x16/actions/dialog-ok.png", 16, Qt::darkGreen},
                                   {"32x32/actions/dialog-ok.png", 32, Qt::green},
                                   {"32x32/status/dialog-warning.png", 32, QColor(230, 160, 0)},
                                   {"64x64/status/dialog-warning.png", 64, Qt::red}});

    struct Case {
        const char* name;
        QString dataFolders;
        const char* scale;
        bool trayHost = false;
    };
    const Case cases[] = {
        {"system theme, 1x", themes.system, "1"},
        {"system theme, 2x", themes.system, "2"},
        {"no theme, 1x", themes.none, "1"},
        {"no theme, 2x", themes.none, "2"},
        {"theme with the icons, 1x", themes.made, "1"},
        {"theme with the icons, 2x", themes.made, "2"},
        {"a StatusNotifierItem host on the bus", themes.system, "1", true},
    };
    QImage fromMadeTheme, fromNoTheme;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        // Each case on a bus of its own, where a panel's tray host may hold the watcher's name.
        SessionBusDaemon bus;
        QString why;
        ASSERT_TRUE(bus.start(&why)) << why.toStdString();
        QProcessEnvironment environment = bus.environment(home.path());
        environment.insert("XDG_DATA_HOME", home.filePath("data"));
        environment.insert("XDG_DATA_DIRS", c.dataFolders);
        environment.insert("QT_SCALE_FACTOR", c.scale);
        QProcess host;
        if (c.trayHost) {
            host.setProcessEnvironment(environment);
            host.start(QStringLiteral(TRAY_ALERT_PROBE), {"--tray-host"});
            ASSERT_TRUE(host.waitForReadyRead(30000)) << host.readAllStandardError().toStdString();
        }
        const ProbeRun eager = probe(display, environment, false);
        const ProbeRun warm = probe(display, environment, true);
        host.kill();
        host.waitForFinished(5000);
        ASSERT_EQ(eager.exitCode, 0) << eager.output.toStdString();
        ASSERT_EQ(warm.exitCode, 0) << warm.output.toStdString();
        EXPECT_EQ(warm.output, eager.output);
        EXPECT_TRUE(eager.output.contains(c.trayHost ? "tray 1\n" : "tray 0\n"))
            << "a tray only where a host is on the bus: none runs on the test's display";
        EXPECT_TRUE(eager.output.contains("icon 2\n")) << "a warning";
        EXPECT_TRUE(eager.output.contains("key Return closes 1 with 1024\n")) << eager.output.toStdString();
        EXPECT_TRUE(eager.output.contains("key Esc closes 1 with 1024\n")) << eager.output.toStdString();
        ASSERT_FALSE(eager.picture.isNull());
        EXPECT_EQ(eager.picture.devicePixelRatio(), 1.0) << "as read back from the file";
        EXPECT_EQ(warm.picture, eager.picture);
        if (QByteArray(c.scale) == "2") {
            EXPECT_TRUE(eager.output.contains(" at 2\n")) << eager.output.toStdString();
        }
        if (c.dataFolders == themes.made && QByteArray(c.scale) == "1")
            fromMadeTheme = eager.picture;
        if (c.dataFolders == themes.none && QByteArray(c.scale) == "1")
            fromNoTheme = eager.picture;
    }
    EXPECT_NE(fromMadeTheme, fromNoTheme) << "the made theme's icons are the ones shown";
}

// The program itself: on a display without a tray it shows the alert (Return ends it, with a
// failure); with a tray no alert ever shows and the launcher keeps running.
TEST(WimbleMenuStart, TheProgramAlertsOnlyWhereThereIsNoTray)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty() || QStandardPaths::findExecutable("xprop").isEmpty()
        || QStandardPaths::findExecutable("trayer").isEmpty())
        GTEST_SKIP() << "trayer, xdotool and xprop are needed for a tray and an alert to look at";
    PrivateDisplay display;
    if (display.name().isEmpty())
        GTEST_SKIP() << "Xvfb could not be started";
    const QString title = QStringLiteral("No system tray");
    const auto start = [&display](QProcess& process, SessionBusDaemon& bus, const QTemporaryDir& home) {
        QString why;
        ASSERT_TRUE(bus.start(&why)) << why.toStdString();
        QProcessEnvironment environment = bus.environment(home.path());
        environment.insert("DISPLAY", display.name());
        environment.insert("QT_QPA_PLATFORM", "xcb");
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(WIMBLE_MENU), {});
        ASSERT_TRUE(process.waitForStarted(10000));
    };

    {
        QTemporaryDir home;
        SessionBusDaemon bus;
        QProcess program;
        start(program, bus, home);
        ASSERT_TRUE(QTest::qWaitFor([&] { return display.dialogsTitled(title) == 1; }, 60000))
            << program.readAllStandardError().toStdString();
        display.run("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$", "windowfocus", "--sync", "key", "Return"});
        ASSERT_TRUE(QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 1);
        EXPECT_TRUE(program.readAllStandardError().contains("this desktop has no system tray"));
        EXPECT_TRUE(QDir(home.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty())
            << "nothing of the user's is read or written for a menu nobody could open";
    }

    QProcess tray;
    ASSERT_TRUE(display.startTray(tray));
    {
        QTemporaryDir home;
        SessionBusDaemon bus;
        QProcess program;
        start(program, bus, home);
        const QString pid = QString::number(program.processId());
        const auto embedded = [&] {
            for (const QByteArray& id : display.run("xdotool", {"search", "--pid", pid}).split('\n')) {
                if (!id.trimmed().isEmpty()
                    && display.run("xprop", {"-id", QString::fromLatin1(id.trimmed()), "_XEMBED_INFO"}).contains("_XEMBED_INFO("))
                    return true;
            }
            return false;
        };
        EXPECT_TRUE(QTest::qWaitFor(embedded, 60000)) << program.readAllStandardError().toStdString();
        QTest::qWait(300);
        EXPECT_EQ(display.dialogsTitled(title), 0);
        EXPECT_EQ(program.state(), QProcess::Running);
        program.terminate();
        if (!program.waitForFinished(5000))
            program.kill();
        program.waitForFinished(5000);
    }
    tray.terminate();
    if (!tray.waitForFinished(5000))
        tray.kill();
    tray.waitForFinished(5000);
}
