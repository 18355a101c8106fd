// A script that sets the keypad value at every statement: the display is told at the end of each
// slice of the run and at its end, while every reader of the engine sees the value at once.
#include "KeypadFixture.h"
#include "ScriptHostAdapter.h"
#include "ScriptRunner.h"

#include <QSignalSpy>

namespace {

class ScriptDisplay : public KeypadFixture {
};

TEST_F(ScriptDisplay, ARunningScriptShowsTheValueOncePerSliceAndAtItsEnd)
{
    ScriptHostAdapter host(engine, nullptr, nullptr, [](const QString&) {});
    ScriptRunner runner;
    QSignalSpy shown(engine, &CommandGatherer::displayChanged);
    QSignalSpy finished(&runner, &ScriptRunner::finished);
    ScriptRun::Status status = ScriptRun::Status::running;
    QObject::connect(&runner, &ScriptRunner::finished, [&status](ScriptRun::Status s) { status = s; });
    auto left = std::make_shared<bool>(true);
    ScriptRunner::Passes passes;
    passes.next = [left] { return std::exchange(*left, false); };
    runner.start(host, QStringLiteral(":set(val,0)\r:loop(20000)\r:add(val,val,1)\r:endloop;\r"), passes);
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(status, ScriptRun::Status::finished);

    ASSERT_GE(shown.count(), 1);
    EXPECT_LT(shown.count(), 200) << "20,001 values set, not each shown";
    EXPECT_EQ(shown.last().at(0).toString(), "20000");
    EXPECT_EQ(display(), "20000");
    EXPECT_EQ(engine->getValue(), 20000.0);
}

// Whatever reads the display between two showings reads the value set last, formatted as the
// switches were when it was set.
TEST_F(ScriptDisplay, AValueSetLaterIsReadAtOnceAndShownOnce)
{
    press("hex");
    QSignalSpy shown(engine, &CommandGatherer::displayChanged);
    engine->setValueLater(255);
    EXPECT_EQ(shown.count(), 0);
    EXPECT_EQ(display(), "FF");
    EXPECT_EQ(engine->numberFromTextBox(), 255.0);

    takeTape();
    press("+"); // writes the display to the tape
    EXPECT_TRUE(takeTape().contains("FF"));

    engine->setValueLater(10);
    press("dec"); // a switch shows the value in its own mode at once
    const qsizetype afterSwitch = shown.count();
    EXPECT_EQ(display(), "10");
    engine->showDisplay();
    EXPECT_EQ(shown.count(), afterSwitch) << "nothing is left to show";

    engine->setValueLater(7);
    engine->showDisplay();
    engine->showDisplay();
    ASSERT_EQ(shown.count(), afterSwitch + 1);
    EXPECT_EQ(shown.last().at(0).toString(), "7");
}

} // namespace
