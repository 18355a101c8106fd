/*
 * Presses sequences of trigonometric keys and checks the display, the unrounded value, the tape
 * and the recorded script statements together. Rows of Trig share one body; two further tests
 * cover the tangent of a right angle and toggles combined with list mode.
 */
#include "KeypadFixture.h"

#include <cmath>

namespace {

struct Trig {
    const char* keys;
    const char* display;
    double value;
    const char* tape;       // after any mode line
    // Stays empty for rows that do not press rec.
    QStringList recorded;
};

void PrintTo(const Trig& t, std::ostream* os) { *os << t.keys; }

class TrigKeys : public KeypadFixture, public ::testing::WithParamInterface<Trig> {};

TEST_P(TrigKeys, KeysGiveDisplayValueTapeAndStatements)
{
    const Trig& t = GetParam();
    press(QString::fromUtf8(t.keys));
    EXPECT_EQ(display(), QString::fromUtf8(t.display));
    // Infinity needs exact equality, as EXPECT_DOUBLE_EQ would also accept the largest finite
    // doubles.
    if (std::isinf(t.value))
        EXPECT_EQ(engine->curValue(), t.value);
    else
        EXPECT_DOUBLE_EQ(engine->curValue(), t.value);
    EXPECT_EQ(takeTape(), QString::fromUtf8(t.tape));
    EXPECT_EQ(recorder.statements, t.recorded);
}

// The display shows nine significant digits while the value keeps more: 30.00000000009746 is shown
// as 30. In the last row the function key completes the pending sum first, so the sine is that of
// 32, not of 30.
INSTANTIATE_TEST_SUITE_P(Keypad, TrigKeys, ::testing::Values(
    Trig{"deg rec 3 0 sin", "0.5", 0.5, "\r30\rSine = 0.5\r", {":set(val,30)", ":sin(val,val)"}},
    Trig{"deg . 5 inv sin", "30", 30.00000000009746, "\r0.5\rInverse Sine = 30\r", {}},
    Trig{"deg 1 8 0 csc", "-inf", -INFINITY, "\r180\rCosecant = -inf\r", {}},
    Trig{"deg 3 0 csc", "2", 2, "\r30\rCosecant = 2\r", {}},
    Trig{"deg 6 0 sec", "2", 2, "\r60\rSecant = 2\r", {}},
    Trig{"deg 4 5 cot", "1", 1, "\r45\rCotangent = 1\r", {}},
    Trig{"deg 1 hyp sin", "0.0174541786", 0.01745417863, "\r1\rHyperbolic Sine = 0.0174541786\r", {}},
    Trig{"deg rec 1 hyp inv sin", "50.4989867", 50.49898671055239,
         "\r1\rInverse Hyperbolic Sine = 50.4989867\r", {":set(val,1)", ":asinhOp(val,val)"}},
    Trig{"rad 2 inv cot", "0.463647609", 0.46364760900, "\r2\rInverse Cotangent = 0.463647609\r", {}},
    Trig{"rad . 5 inv hyp tan", "0.549306144", 0.54930614433, "\r0.5\rInverse Hyperbolic Tangent = 0.549306144\r", {}},
    Trig{"rad rec 0 inv cot", "1.57079633", 1.57079632679, "\r0\rInverse Cotangent = 1.57079633\r",
         {":set(val,0)", ":acot(val,val)"}},
    Trig{"deg 2 + 3 0 sin", "0.529919264", 0.52991926423, "\r2 + 30 = 32\r\rSine = 0.529919264\r", {}}));

TEST_F(KeypadFixture, TangentOfNinetyDegreesIsLargeButFinite)
{
    press("deg 9 0 tan");
    EXPECT_TRUE(std::isfinite(engine->curValue()));
    EXPECT_LT(engine->curValue(), -1e15);
}

TEST_F(KeypadFixture, TogglesStayOnAndListModeLeavesDisplayAndTape)
{
    press("deg inv . 5 sin");
    // Takes away what the first calculation wrote, so the final tape check sees list mode alone.
    takeTape();
    press("list rec 1 cos");
    EXPECT_EQ(list.operations(), QStringList{"cosListHyp(0,1)"});
    EXPECT_EQ(display(), "1") << "list mode does not redraw the display";
    EXPECT_DOUBLE_EQ(engine->curValue(), 0);
    EXPECT_EQ(takeTape(), "");
    // inv was pressed only before the first sine, yet cos is recorded as acos; the value 0 is the
    // inverse cosine of 1.
    EXPECT_EQ(recorder.statements, QStringList{":acos(val,val)"});
}

} // namespace
