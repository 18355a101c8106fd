/*
 * Starts each listed program twice on one session bus and checks that the second process ends with
 * code 0 while the first keeps running and keeps its bus name. Every round has a bus and two home
 * folders of its own, so names and files from one program cannot reach the next. The order is
 * essential: the second start waits until the first owns its service.
 */
#include "SessionBusDaemon.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Program
{
    const char* name;
    QString path;
    QString service;
};

// Each program runs once per session: a second start hands over to the running one and ends
// with success, and the first one goes on. The second start asks the bus while it starts up, and
// must have the answer before it writes anything: given a HOME of its own, it leaves it empty.
TEST(SecondStartTest, ASecondStartHandsOverToTheRunningProgramAndEnds)
{
    const QList<Program> programs = {
        {"Tallyo", QStringLiteral(SUITE_PRODUCTS_DIR "/Tallyo.app/Contents/Linux/Tallyo"), "org.desksuite.Tallyo"},
        {"Diskwright", QStringLiteral(SUITE_PRODUCTS_DIR "/Diskwright.app/Contents/Linux/Diskwright"),
         "org.desksuite.Diskwright"},
        {"KavelDock", QStringLiteral(SUITE_PRODUCTS_DIR "/KavelDock.app/Contents/Linux/KavelDock"), "org.desksuite.KavelDock"},
        {"Pictavo", QStringLiteral(SUITE_PRODUCTS_DIR "/Pictavo.app/Contents/Linux/Pictavo"), "org.desksuite.Pictavo"},
        {"Heatbay", QStringLiteral(SUITE_PRODUCTS_DIR "/Heatbay.app/Contents/Linux/Heatbay"), "org.desksuite.Heatbay"},
        {"Strainbay", QStringLiteral(SUITE_PRODUCTS_DIR "/Strainbay.app/Contents/Linux/Strainbay"), "org.desksuite.Strainbay"},
        {"Wimble Config", QStringLiteral(SUITE_PRODUCTS_DIR "/Wimble Config.app/Contents/Linux/Wimble Config"),
         "org.desksuite.WimbleConfig"},
        {"LookupPrefs",
         QStringLiteral(SUITE_PRODUCTS_DIR "/Discdeck.dockling/Contents/Resources/LookupPrefs.app/Contents/Linux/LookupPrefs"),
         "org.desksuite.LookupPrefs"},
    };
    for (const Program& program : programs) {
        SCOPED_TRACE(program.name);
        QTemporaryDir home;
        SessionBusDaemon bus;
        QString why;
        ASSERT_TRUE(bus.start(&why)) << why.toStdString();

        QProcess first;
        first.setProcessEnvironment(bus.environment(home.path()));
        first.start(program.path, {});
        ASSERT_TRUE(first.waitForStarted(10000));
        // A started process may not have claimed its name yet; a second start before that would
        // find nobody to hand over to.
        ASSERT_TRUE(QTest::qWaitFor([&] { return bus.hasOwner(program.service); }, 20000))
            << first.readAllStandardError().toStdString();

        // With a home apart from the first's, whatever turns up here was written by the second
        // process.
        QTemporaryDir secondHome;
        QProcess second;
        second.setProcessEnvironment(bus.environment(secondHome.path()));
        second.start(program.path, {});
        ASSERT_TRUE(second.waitForFinished(20000));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
        // Hidden is needed because entryList leaves dot files out by default, and a stray
        // ".config" must count too.
        const QStringList written =
            QDir(secondHome.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        EXPECT_TRUE(written.isEmpty()) << written.join(QStringLiteral(", ")).toStdString();

        // Leaves the first program a moment to quit or drop its name, should the handover make it
        // do so.
        QTest::qWait(200);
        EXPECT_EQ(first.state(), QProcess::Running);
        EXPECT_TRUE(bus.hasOwner(program.service));
        first.terminate();
        if (!first.waitForFinished(5000))
            first.kill();
        // Lets a kill take effect before the bus and home are destroyed; returns at once if the
        // program has already ended.
        first.waitForFinished(5000);
    }
}

} // namespace
