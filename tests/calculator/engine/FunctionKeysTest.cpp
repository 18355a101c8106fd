/*
 * Runs the one-operand function keys through a table, from roots and logarithms to factorial and
 * reciprocal. After a row's keys are pressed, the test compares what the engine shows and holds,
 * what it wrote to the tape, what it recorded and which calls reached the fake list. Rows starting
 * with list cover the mode in which a key can also act on the number list.
 */
#include "KeypadFixture.h"

#include <cmath>

namespace {

struct Function {
    const char* keys;
    const char* display;
    double value;
    const char* tape;
    QStringList recorded;
    // Calls expected at the fake list, without the redraws. Empty when the keys leave the list
    // alone.
    QStringList listCalls;
};

void PrintTo(const Function& f, std::ostream* os) { *os << f.keys; }

class FunctionKeys : public KeypadFixture, public ::testing::WithParamInterface<Function> {};

TEST_P(FunctionKeys, KeysGiveDisplayValueTapeStatementsAndListCalls)
{
    const Function& f = GetParam();
    press(QString::fromUtf8(f.keys));
    EXPECT_EQ(display(), QString::fromUtf8(f.display));
    // EXPECT_DOUBLE_EQ fails when both sides are NaN, so a NaN row needs its own check.
    if (std::isnan(f.value))
        EXPECT_TRUE(std::isnan(engine->curValue()));
    else
        EXPECT_DOUBLE_EQ(engine->curValue(), f.value);
    // No row switches the number mode, so the tape is compared whole.
    EXPECT_EQ(takeTape(), QString::fromUtf8(f.tape));
    EXPECT_EQ(recorder.statements, f.recorded);
    EXPECT_EQ(list.operations(), f.listCalls);
}

const double nan = std::nan("");
const double inf = INFINITY;

// A pending operation is finished first: 2 + 7 sqrt makes 9 and then takes its root, 3. In list
// mode the display can differ from the value: after list 5 fact it still shows 5, while the
// current value is 120 and the list has received factorialList. With recording on, list rec 1 6
// sqrt shows the result 4.
INSTANTIATE_TEST_SUITE_P(Keypad, FunctionKeys, ::testing::Values(
    Function{"9 sqrt", "3", 3, "\r9\rSquare Root = 3\r", {}, {}},
    Function{"2 + 7 sqrt", "3", 3, "\r2 + 7 = 9\r\rSquare Root = 3\r", {}, {}},
    Function{"rec 1 6 sqrt", "4", 4, "\r16\rSquare Root = 4\r", {":set(val,16)", ":sqrt(val,val)"}, {}},
    Function{"rec 1 6 sqrt sqrt", "2", 2, "\r16\rSquare Root = 4\r\r4\rSquare Root = 2\r",
             {":set(val,16)", ":sqrt(val,val)", ":set(val,4)", ":sqrt(val,val)"}, {}},
    Function{"rec 3 sqr", "9", 9, "\r3\rSquared = 9\r", {":set(val,3)", ":square(val,val)"}, {}},
    Function{"1 0 0 log", "2", 2, "\r100\rBase-10 Logarithm = 2\r", {}, {}},
    Function{"rec 1 ln", "0", 0, "\r1\rNatural Logarithm = 0\r", {":set(val,1)", ":ln(val,val)"}, {}},
    Function{"0 ln", "-inf", -inf, "\r0\rNatural Logarithm = -inf\r", {}, {}},
    Function{"1 ± sqrt", "nan", nan, "\r-1\rSquare Root = nan\r", {}, {}},
    // The absolute value keeps the fraction.
    Function{"rec 2 . 7 ± abs", "2.7", 2.7, "\r-2.7\rAbsolute Value = 2.7\r", {":set(val,-2.7)", ":abs(val,val)"}, {}},
    Function{"5 fact", "120", 120, "\r5\r5! = 120\r", {}, {}},
    Function{"0 fact", "1", 1, "\r0\r0! = 1\r", {}, {}},
    Function{"3 . 5 fact", "7", 7, "\r3.5\r3.5! = 7\r", {}, {}},
    Function{"rec 4 recip", "0.25", 0.25, "\r1/4 = 0.25\r", {":set(val,4)", ":divide(val,1,val)"}, {}},
    Function{"2 + 2 = recip", "0.25", 0.25, "\r2 + 2 = 4\r = 0.25\r", {}, {}},
    Function{"rec 2 etox", "7.3890561", 7.38905609893065, "\re^2 = 7.3890561\r",
             {":pwr(val,2.718281828459045,val)"}, {}},
    // The operand is rounded to 11 places first.
    Function{". 0 0 0 0 0 0 0 0 0 0 0 1 recip", "inf", inf, "\r1/0.000000000001 = inf\r", {}, {}},
    Function{"list 4 recip", "0.25", 0.25, " = 0.25\r", {}, {}},
    Function{"list rec 1 6 sqrt", "4", 4, "", {":sqrt(val,val)"}, {"sqrtList"}},
    Function{"list 2 . 7 ± abs", "-2.7", 2.7, "", {}, {"absList"}},
    Function{"list 5 fact", "5", 120, "", {}, {"factorialList"}},
    Function{"list 2 etox", "2", 7.38905609893065, "\r", {}, {}}));

} // namespace
