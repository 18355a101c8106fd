/*
 * Provokes settings failures in real programs on a private X display and looks from outside for
 * the dialog each must show. The first test plants a broken settings file for one program at a
 * time; the second makes the preferences folder read-only under a host with four docklings and
 * counts its alerts. Both tie a temporary home, a session bus and the display together through the
 * child's environment, which must be complete before the process starts.
 */
#include "PrivateDisplay.h"
#include "SessionBusDaemon.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Program
{
    const char* name;
    QString path;
    QStringList arguments;
    QString settingsFile; // under ~/Library/Preferences
    // Goes into the search pattern "^title$", so it must be the whole window title and free of
    // characters special to regular expressions.
    QString alertTitle;
};

// A settings file that cannot be read is set aside, and every program tells the user so in a
// window of its own (a dockling through its host), not only in a log line.
TEST(SettingsAlertWindowTest, EveryProgramShowsASettingsProblemInAWindow)
{
    // Without these tools their output would be empty and dialogsTitled would return 0, which
    // looks just like a missing alert.
    if (QStandardPaths::findExecutable("xdotool").isEmpty() || QStandardPaths::findExecutable("xprop").isEmpty())
        GTEST_SKIP() << "xdotool and xprop are needed to look at the windows";
    // One X server serves all the rounds, while home and bus are made anew for each program.
    PrivateDisplay display;
    if (display.name().isEmpty())
        GTEST_SKIP() << "Xvfb could not be started";
    const QString products = QStringLiteral(SUITE_PRODUCTS_DIR);
    // In the dockhost row the damaged file belongs to the dockling but the title is the host's,
    // since the host shows the alert.
    const QList<Program> programs = {
        {"Pictavo", products + "/Pictavo.app/Contents/Linux/Pictavo", {}, "org.desksuite.Pictavo.plist", "Pictavo"},
        {"Heatbay", products + "/Heatbay.app/Contents/Linux/Heatbay", {}, "org.desksuite.Heatbay.plist", "Heatbay"},
        {"Strainbay", products + "/Strainbay.app/Contents/Linux/Strainbay", {}, "org.desksuite.Strainbay.plist", "Strainbay"},
        {"dockhost", products + "/dockhost.app/Contents/Linux/dockhost", {products + "/Beatclock.dockling"},
         "org.desksuite.dockling.beatclock.plist", "dockhost"},
    };
    for (const Program& program : programs) {
        SCOPED_TRACE(program.name);
        QTemporaryDir home;
        SessionBusDaemon bus;
        QString why;
        ASSERT_TRUE(bus.start(&why)) << why.toStdString();
        const QString preferences = home.path() + "/Library/Preferences";
        ASSERT_TRUE(QDir().mkpath(preferences));
        QFile damaged(preferences + "/" + program.settingsFile);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        // The XML breaks off inside an open key element, so it is not well formed and cannot be
        // parsed.
        damaged.write("<?xml version=\"1.0\"?><plist><dict><key>");
        damaged.close();

        QProcessEnvironment environment = bus.environment(home.path());
        environment.insert("DISPLAY", display.name());
        // Makes Qt open its windows on the X server, where xdotool and xprop can find them.
        environment.insert("QT_QPA_PLATFORM", "xcb");
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program.path, program.arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
        // Generous: the machine may be busy with other tests' programs.
        const bool shown = QTest::qWaitFor([&] { return display.dialogsTitled(program.alertTitle) > 0; }, 60000);
        // Reading empties the buffer, so the text is kept for both messages below.
        const QByteArray log = process.readAllStandardError();
        EXPECT_TRUE(shown) << log.toStdString();
        EXPECT_EQ(process.state(), QProcess::Running) << log.toStdString();
        // Exactly one copy, named like "org.desksuite.Pictavo.plist.damaged-" plus a suffix: 0
        // means the file was not set aside, 2 that it happened twice.
        EXPECT_EQ(QDir(preferences).entryList({program.settingsFile + ".damaged-*"}).size(), 1);
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        // Waits out a kill, so that the program is gone before its home and bus are.
        process.waitForFinished(5000);
    }
}

// Settings that cannot be saved (a folder its owner made read-only, which root respects too, as it
// would a full disk): every dockling of the host fails at start, and the host shows one alert for
// them all, not one per dockling.
TEST(SettingsAlertWindowTest, TheDockHostShowsOneAlertForAllItsDocklings)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty() || QStandardPaths::findExecutable("xprop").isEmpty())
        GTEST_SKIP() << "xdotool and xprop are needed to look at the windows";
    PrivateDisplay display;
    if (display.name().isEmpty())
        GTEST_SKIP() << "Xvfb could not be started";
    const QString products = QStringLiteral(SUITE_PRODUCTS_DIR);
    const QStringList docklings = {"Beatclock", "Diviz", "Knobber", "TunrelDockling"};
    // Listed separately because the names do not follow from the bundles: TunrelDockling keeps its
    // settings under "tunrel". A dockling added above needs its file here as well.
    const QStringList files = {"org.desksuite.dockling.beatclock.plist", "org.desksuite.dockling.diviz.plist",
                               "org.desksuite.dockling.knobber.plist", "org.desksuite.dockling.tunrel.plist"};
    QStringList arguments;
    for (const QString& dockling : docklings)
        arguments << products + "/" + dockling + ".dockling";
    QTemporaryDir home;
    SessionBusDaemon bus;
    QString why;
    ASSERT_TRUE(bus.start(&why)) << why.toStdString();
    const QString preferences = home.path() + "/Library/Preferences";
    ASSERT_TRUE(QDir().mkpath(preferences));
    // Read and execute without write: the folder can be entered and listed, but no file can be
    // created in it.
    ASSERT_TRUE(QFile::setPermissions(preferences, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                                       | QFile::ReadOther | QFile::ExeOther));

    QProcessEnvironment environment = bus.environment(home.path());
    environment.insert("DISPLAY", display.name());
    environment.insert("QT_QPA_PLATFORM", "xcb");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(products + "/dockhost.app/Contents/Linux/dockhost", arguments);
    ASSERT_TRUE(process.waitForStarted(10000));
    // Each read returns only what is new, so the pieces are collected; the four file names may
    // arrive in different reads, or one be split between two.
    QByteArray log;
    const bool allTold = QTest::qWaitFor([&] {
        log += process.readAllStandardError();
        // One missing name keeps the wait going, so it succeeds only when all four files have been
        // named.
        for (const QString& file : files) {
            if (!log.contains(file.toUtf8()))
                return false;
        }
        return true;
    }, 60000);
    EXPECT_TRUE(allTold) << log.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return display.dialogsTitled("dockhost") > 0; }, 60000)) << log.toStdString();
    // Every problem is told by now; a second alert would be up at once.
    EXPECT_FALSE(QTest::qWaitFor([&] { return display.dialogsTitled("dockhost") > 1; }, 3000));
    // The wait above would also pass with no alert left; this requires the one alert to be still
    // open.
    EXPECT_EQ(display.dialogsTitled("dockhost"), 1);
    // Confirms that saving really failed, with no hidden or temporary file left behind either.
    EXPECT_TRUE(QDir(preferences).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(process.state(), QProcess::Running) << log.toStdString();
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(5000);
    // Comes after the program has ended, so it cannot save at the last moment; write access is
    // what allows entries in the folder to be removed with the temporary home.
    QFile::setPermissions(preferences, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace
