#include "KeypadFixture.h"
#include "NumberText.h"
#include "ScriptingThingie.h"
#include "TallyoApplication.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <cmath>

namespace {

// The whole program as it starts, in a fresh HOME: keys recorded by its script window, then
// the recorded script run there against the same keypad, list and constants.
class Replay : public KeypadFixture {
protected:
    void SetUp() override
    {
        setDigits(0);
        TestEnvironment::freshHome();
        app = std::make_unique<TallyoApplication>();
        app->start();
        // The fixture's key names drive the program's own keypad; the program keeps owning it.
        window.reset(app->window());
        engine = window->engine();
        script = app->scriptWindow();
        script->show();
    }

    void TearDown() override
    {
        (void)window.release();
        app.reset();
        setDigits(0);
    }

    bool finish()
    {
        QElapsedTimer clock;
        clock.start();
        while (script->isExecuting() && clock.elapsed() < 10000)
            QTest::qWait(1);
        return !script->isExecuting();
    }

    std::unique_ptr<TallyoApplication> app;
    ScriptingThingie* script = nullptr;
};

struct ReplayCase {
    const char* name;
    const char* setup;   // keys before recording starts (the number and angle modes)
    const char* keys;    // keys recorded
};

void PrintTo(const ReplayCase& c, std::ostream* os) { *os << c.name; }

class ReplayInMode : public Replay, public ::testing::WithParamInterface<ReplayCase> {};

TEST_P(ReplayInMode, GivesTheSameValue)
{
    press(GetParam().setup);
    script->setScriptText("");
    QTest::mouseClick(script->recordButton(), Qt::LeftButton);
    press(GetParam().keys);
    QTest::mouseClick(script->recordButton(), Qt::LeftButton);
    const QString recorded = script->scriptText();
    const double value = engine->getValue();
    const QString shown = display();
    ASSERT_FALSE(recorded.isEmpty());

    press("clear");
    ASSERT_NE(engine->getValue(), value) << "the replay must have something to do";
    QTest::mouseClick(script->runButton(), Qt::LeftButton);
    ASSERT_TRUE(finish());
    // The keypad rounds every completed operation to 11 decimal places and the interpreter does
    // not, so a fraction may differ in its last bits; what the display shows may not.
    EXPECT_EQ(display(), shown) << recorded.toStdString();
    EXPECT_NEAR(engine->getValue(), value, std::fabs(value) * 1e-10) << recorded.toStdString();
    EXPECT_EQ(script->scriptText(), "Running script…\r\r") << "nothing unrecognized";
}

// The trigonometric mode is not recorded (a replay uses the mode it finds), so each case keeps one.
INSTANTIATE_TEST_SUITE_P(Modes, ReplayInMode, ::testing::Values(
    ReplayCase{"Decimal", "dec", "1 . 5 x 3 . 7 = sqrt + 2 = ln x 7 = - 0 . 2 5 = ^ 3 = sqr log / 0 . 3 ="},
    ReplayCase{"DecimalFunctions", "dec", "5 fact Cm 2 = recip etox Pr 1 = round Log 3 = abs"},
    ReplayCase{"TrigInDegrees", "dec deg", "3 0 sin + 6 0 = cos x 4 = inv tan"},
    ReplayCase{"TrigInRadians", "dec rad", "1 . 2 sin hyp cos - 1 = rt 3 ="},
    ReplayCase{"Hexadecimal", "hex", "F F x A = + 1 C = - 3 = sqr / 7 ="},
    ReplayCase{"Octal", "oct", "7 7 x 1 0 = - 3 = sqr + 1 7 ="},
    // The entry typed first starts after an operator: see BinaryEntryTypedOnZeroIsRecorded.
    ReplayCase{"Binary", "bin", "+ 1 0 1 1 = x 1 1 = E + 1 0 1 = F"},
    ReplayCase{"Scientific", "dec sci", "1 . 5 EE 3 = x 2 . 2 5 = sqrt + 1 . 2 5 EE 2 ="}),
    [](const auto& info) { return std::string(info.param.name); });

// In binary mode a number typed onto a display reading 0 extends it (typed leading zeros stay)
// instead of starting a new number, so the keypad never marks it as typed and records no set
// statement for it: the replay starts from 0. Enable when the keypad records such an entry.
TEST_F(Replay, BinaryEntryTypedOnZeroIsRecorded)
{
    press("bin");
    script->setScriptText("");
    script->record();
    press("1 0 1 1 x 1 1 =");
    script->record();
    EXPECT_EQ(script->scriptText(), ":set(val,11)\r:mult(val,val,3)\r");
}

// A value that passed through an infinity or NaN replays with it, not with 0.
TEST_F(Replay, InfinitiesAndNaNReplayAsThemselves)
{
    const struct {
        const char* keys;   // the memory brings the non-finite value in as an operand
        const char* operand;
    } cases[] = {{"1 / 0 = M+1", "1e999"}, {"1 ± / 0 = M+1", "-1e999"}, {"0 / 0 = M+1", "nan"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        press("MC1 clear clear");
        press(c.keys);
        press("clear");
        script->setScriptText("");
        script->record();
        press("2 + MR1 =");
        script->record();
        const QString recorded = script->scriptText();
        EXPECT_TRUE(recorded.contains(QString(",%1)").arg(c.operand))) << recorded.toStdString();
        const double value = engine->getValue();
        const QString shown = display();
        press("clear");
        script->run();
        ASSERT_TRUE(finish());
        EXPECT_EQ(display(), shown) << recorded.toStdString();
        if (std::isnan(value))
            EXPECT_TRUE(std::isnan(engine->getValue()));
        else
            EXPECT_EQ(engine->getValue(), value);
        script->run(); // back to the recorded text for the next case
    }
}

} // namespace
