#include "SessionBusDaemon.h"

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
// with success, and the first one goes on.
TEST(SecondStartTest, ASecondStartHandsOverToTheRunningProgramAndEnds)
{
    const QList<Program> programs = {
        {"Tallyo", QStringLiteral(SUITE_PRODUCTS_DIR "/Tallyo.app/Contents/Linux/Tallyo"), "org.desksuite.Tallyo"},
        {"Pictavo", QStringLiteral(SUITE_PRODUCTS_DIR "/Pictavo.app/Contents/Linux/Pictavo"), "org.desksuite.Pictavo"},
        {"Heatbay", QStringLiteral(SUITE_PRODUCTS_DIR "/Heatbay.app/Contents/Linux/Heatbay"), "org.desksuite.Heatbay"},
        {"Strainbay", QStringLiteral(SUITE_PRODUCTS_DIR "/Strainbay.app/Contents/Linux/Strainbay"), "org.desksuite.Strainbay"},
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
        ASSERT_TRUE(QTest::qWaitFor([&] { return bus.hasOwner(program.service); }, 20000))
            << first.readAllStandardError().toStdString();

        QProcess second;
        second.setProcessEnvironment(bus.environment(home.path()));
        second.start(program.path, {});
        ASSERT_TRUE(second.waitForFinished(20000));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();

        QTest::qWait(200);
        EXPECT_EQ(first.state(), QProcess::Running);
        EXPECT_TRUE(bus.hasOwner(program.service));
        first.terminate();
        if (!first.waitForFinished(5000))
            first.kill();
        first.waitForFinished(5000);
    }
}

} // namespace
