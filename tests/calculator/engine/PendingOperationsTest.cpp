/*
 * Checks how the keypad handles an operation that waits for its second operand. Key sequences are
 * pressed on the engine, and the tests compare the display, the tape, the recorded statements and
 * the calls that reach the list. A table covers the ordinary arithmetic, and separate tests cover
 * the engine's state between keys, rounding, list mode, random numbers, detached outlets and a
 * comma locale. The list here notes the operations it receives as text, so its calls can be
 * compared without real items.
 */
#include "KeypadFixture.h"
#include "TestEnvironment.h"

#include <clocale>

#include <cmath>

namespace {

struct Scenario {
    // Key names are separated by spaces and each digit is a key of its own, so "1 0 0 Log 1 0 ="
    // takes the logarithm of 100 to base 10.
    const char* keys;
    const char* display;
    const char* tape;       // what the keys append to the tape
    QStringList recorded;   // statements, when recording was switched on by "rec"
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.keys; }

using PendingOperations = KeypadFixture;
// A parameterised test needs a fixture class with the parameter interface, so the table cannot run
// on the plain alias above.
class PendingScenario : public KeypadFixture, public ::testing::WithParamInterface<Scenario> {};

TEST_P(PendingScenario, KeysGiveDisplayTapeAndStatements)
{
    const Scenario& s = GetParam();
    // Keys, display and tape are decoded as UTF-8 because the table contains signs such as ±, ÷
    // and √.
    press(QString::fromUtf8(s.keys));
    EXPECT_EQ(display(), QString::fromUtf8(s.display));
    EXPECT_EQ(takeTape(), QString::fromUtf8(s.tape));
    EXPECT_EQ(recorder.statements, s.recorded);
}

// A repeated "=" applies the last operation again, so 2 + 3 goes 5, 8, 11. Clearing after "7 + 4"
// drops just the 4: the plus still waits and adds 0. 1 x 10^-12 shows 0 because results are
// rounded to eleven places. For the same reason 1 / 3 is kept as 0.33333333333, and three times
// that is 0.99999999999, which the nine digits of the display show as 1.
INSTANTIATE_TEST_SUITE_P(Keypad, PendingScenario, ::testing::Values(
    Scenario{"3 + 4 =", "7", "\r3 + 4 = 7\r", {}},
    Scenario{"2 + 3 = = =", "11", "\r2 + 3 = 5\r = 8\r = 11\r", {}},
    Scenario{"=", "0", "", {}},
    Scenario{"7 + =", "7", "\r7\rCanceled\r", {}},
    Scenario{"7 + clear", "7", "\r7\rCancelled.\r", {}},
    Scenario{"7 + 4 clear =", "7", "\r7\rCleared.\r + 0 = 7\r", {}},
    Scenario{"5 + x", "5", "\r5 + 5 = 5\r", {}},
    Scenario{"1 EE 1 2 ± =", "0", "\r1 x 10^-12 = 0\r", {}},
    Scenario{"3 EE 2 =", "300", "\r3 x 10^2 = 300\r", {}},
    Scenario{"1 0 0 Log 1 0 =", "2", "\r100Logarithm Base-10 = 2\r", {}},
    Scenario{"2 7 rt 3 =", "3", "\r3√ 27 = 3\r", {}},
    Scenario{"8 / 2 - 1 =", "3", "\r8 ÷ 2 = 4\r - 1 = 3\r", {}},
    Scenario{"2 ^ 1 0 =", "1024", "\r2 ^ 10 = 1024\r", {}},
    // Textbook combination and permutation: C(6,2) = 15, P(5,2) = 20.
    Scenario{"6 Cm 2 =", "15", "\r6Combination 2 = 15\r", {}},
    Scenario{"5 Pr 2 =", "20", "\r5 Permutation 2 = 20\r", {}},
    Scenario{"0 Cm 0 =", "1", "\r0Combination 0 = 1\r", {}},
    // More taken than there are: no arrangement.
    Scenario{"3 Cm 5 =", "0", "\r3Combination 5 = 0\r", {}},
    Scenario{"3 Pr 5 =", "0", "\r3 Permutation 5 = 0\r", {}},
    Scenario{"1 / 3 =", "0.333333333", "\r1 ÷ 3 = 0.333333333\r", {}},
    Scenario{"1 / 0 =", "inf", "\r1 ÷ 0 = inf\r", {}},
    // Recorded operands replay the exact double, whatever the display shows.
    Scenario{"rec 3 . 1 4 1 5 9 2 6 5 + 1 =", "4.14159265",
             "\r3.14159265 + 1 = 4.14159265\r", {":set(val,3.14159265)", ":add(val,val,1)"}},
    Scenario{"rec 2 + 3 = =", "8", "\r2 + 3 = 5\r = 8\r",
             {":set(val,2)", ":add(val,val,3)", ":add(val,val,3)"}},
    Scenario{"hex rec F F + 1 =", "100", "\rSwitching to hexadecimal.\r\rFF + 1 = 100\r",
             {":set(val,255)", ":add(val,val,1)"}},
    Scenario{"rec 1 / 3 = x 3 =", "1", "\r1 ÷ 3 = 0.333333333\r x 3 = 1\r",
             {":set(val,1)", ":divide(val,val,3)", ":mult(val,val,3)"}}));

TEST_F(PendingOperations, ScientificNotationShowsRepetitionInGeneralFormat)
{
    press("sci");
    EXPECT_EQ(takeTape(), "\rScientific notation on.\r");
    press("2 + 3 =");
    EXPECT_EQ(display(), "5.000000e+00");
    // The repetition adds 3 to 5 again, and its result appears as 8 although scientific notation
    // is still on.
    press("=");
    EXPECT_EQ(display(), "8");
}

// While the plus waits, the first operand stays in curValue() and typed digits go to cmdValue(),
// which is also what getValue() returns.
TEST_F(PendingOperations, OperandAfterOperatorGoesToSecondValue)
{
    press("7 + 4");
    EXPECT_EQ(engine->curValue(), 7);
    EXPECT_EQ(engine->cmdValue(), 4);
    EXPECT_EQ(engine->getValue(), 4);
    EXPECT_EQ(indicator(), "+");
    press("=");
    EXPECT_EQ(indicator(), "");
    // The finished operation is no longer pending but is kept as the last command, and the next
    // digit starts a new number.
    EXPECT_EQ(engine->command(), commandType::none);
    EXPECT_EQ(engine->lastCommand(), commandType::plus);
    EXPECT_TRUE(engine->output());
    EXPECT_TRUE(engine->isNewEntry());
}

// As doubles, 0.1 + 0.2 is 0.30000000000000004; rounded to eleven places it equals 0.3 exactly,
// which is why no tolerance is used.
TEST_F(PendingOperations, ResultsAreRoundedToElevenPlaces)
{
    engine->setValue(0.1);
    press("+");
    engine->setValue(0.2);
    press("=");
    EXPECT_EQ(engine->curValue(), 0.3);
    // The rounding scales by 1e11, and 1e309 is beyond the range of a double, so pressing the
    // operator is enough to turn the first operand into infinity.
    engine->setValue(1e298);
    press("+");
    EXPECT_TRUE(std::isinf(engine->curValue())) << "1e298 * 1e11 overflows";
}

// The list receives the operation with the second operand, 4, while the keypad still works out 5 +
// 4 = 9 for itself. The tape therefore begins at " + 4" without the 5.
TEST_F(PendingOperations, ListModeSendsTheListOperationAndStartsNoLine)
{
    press("list 5 + 4 =");
    EXPECT_EQ(list.operations(), QStringList{"addList(4)"});
    EXPECT_EQ(display(), "9");
    EXPECT_EQ(takeTape(), " + 4 = 9\r");

    press("3 EE 2 =");
    EXPECT_EQ(list.operations(), QStringList{"addList(4)"}) << "EE has no list operation";
}

// In list mode the random key draws nothing yet: it shows "?" and waits for a count, and "=" then
// sends that count to the list. The recorded form is a loop that uses var1 as its index, starting
// from 0.
TEST_F(PendingOperations, RandomNumbersInListModeAskForACount)
{
    press("list rec rnd");
    EXPECT_EQ(indicator(), "?");
    EXPECT_EQ(takeTape(), "\rHow many random numbers?\r");
    press("5 =");
    EXPECT_EQ(list.operations(), QStringList{"randoms(5)"});
    EXPECT_EQ(takeTape(), "\rGenerated 5 random numbers.\r0\r");
    EXPECT_EQ(recorder.statements, (QStringList{":set(var1,0)", ":loop(5.000000)", ":random(list[var1])",
                                                ":add(var1,var1,1)", ":endloop;"}));
}

// Outside list mode the key gives its number at once, with no question and no tape line. The drawn
// value is unpredictable, so the test checks its range.
TEST_F(PendingOperations, RandomKeyDrawsAFractionAndRecordsIt)
{
    press("rec rnd");
    const double r = engine->getValue();
    EXPECT_GE(r, 0.0);
    EXPECT_LE(r, 1.0);
    EXPECT_EQ(recorder.statements, QStringList{":random(val)"});
    EXPECT_EQ(takeTape(), "");
}

TEST_F(PendingOperations, StatisticsButtonsClearThenShowTheListResult)
{
    // The value that the fixture's list answers with, so the test follows the result to the
    // display without computing a mean.
    list.statisticResult = 2.5;
    press("rec 7");
    engine->listMean();
    EXPECT_EQ(display(), "2.5");
    EXPECT_EQ(engine->getValue(), 2.5);
    EXPECT_EQ(takeTape(), "\rCleared.\r");
    EXPECT_EQ(recorder.statements, QStringList{":mean(val)"});

    engine->listStd();
    EXPECT_TRUE(list.operations().contains("std"));
    EXPECT_EQ(recorder.statements.last(), ":normalize;");
}

// 10 * 2.54 is 25.4. The factor is written with six decimals, while the result uses the display's
// format.
TEST_F(PendingOperations, MultiplyByWritesTheFactorLine)
{
    press("rec 1 0");
    engine->multiplyBy(2.54);
    EXPECT_EQ(display(), "25.4");
    EXPECT_EQ(takeTape(), "\r10\rx 2.540000 = 25.4\r");
    EXPECT_EQ(recorder.statements, QStringList{":set(val,10)"});
    press("3");
    EXPECT_EQ(display(), "3") << "the next digit starts a new number";
}

// With the list, recorder and constants detached, pressing "list" and "rec" must still leave the
// arithmetic working. A statistic has no list to ask, and the value after it is 0.
TEST_F(PendingOperations, WithoutOutletsTheScalarWorkStillHappens)
{
    engine->setList(nullptr);
    engine->setRecorder(nullptr);
    engine->setConstants(nullptr);
    press("list rec 5 + 4 = hex");
    EXPECT_EQ(engine->getValue(), 9);
    engine->listMean();
    EXPECT_EQ(engine->getValue(), 0);
}


} // namespace

namespace {

// Numbers on the display and tape, and typed ones, stay in the C form under a comma locale.
TEST_F(PendingOperations, KeypadIgnoresACommaDecimalLocale)
{
    if (!TestEnvironment::useCommaDecimalLocale())
        GTEST_SKIP() << "no comma-decimal locale available";
    press("1 . 5 + 1 =");
    // The locale belongs to the whole process, so it is put back before the checks and does not
    // carry over into later tests.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(display(), "2.5");
    EXPECT_EQ(takeTape(), "\r1.5 + 1 = 2.5\r");
}

} // namespace

namespace {

// When the list refuses the fill, the tape leaves out the "Generated" line and no loop is
// recorded, so a replay would not contain a fill that did not happen. The closing 0 is still
// written.
TEST_F(PendingOperations, ARefusedRandomFillIsNotReportedAsGenerated)
{
    list.refuseRandoms = true;
    press("list rec rnd 5 =");
    EXPECT_EQ(takeTape(), "\rHow many random numbers?\r0\r");
    EXPECT_TRUE(recorder.statements.isEmpty());
}

} // namespace
