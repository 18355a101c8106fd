/*
 * Presses key sequences on a fresh engine and checks how typed digits, constants, signs, memories
 * and number modes change its state. The table test compares display, value, tape and recorded
 * statements after the whole sequence has run. The remaining tests look at state the table does
 * not cover: the global digit count, the memories, the letter key titles and the modes sent to the
 * constants table.
 */
#include "KeypadFixture.h"


namespace {

struct Entry {
    const char* keys;
    const char* display;
    double value;
    const char* tape;       // appended by the keys, after any mode-switch line
    // Stays empty unless the keys include rec, which turns recording on.
    QStringList recorded;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Entry. Failure
// messages then show the keys instead of raw bytes.
void PrintTo(const Entry& e, std::ostream* os) { *os << e.keys; }

// Rows run as separate tests, so SetUp builds a new engine for each and no row depends on another.
class EntryKeys : public KeypadFixture, public ::testing::WithParamInterface<Entry> {};

// Lets a row that starts with bin, oct or hex list just the tape text its other keys produce. The
// argument is a copy, so the caller's text is untouched.
QString withoutModeLines(QString tape)
{
    for (const char* line : {"\rSwitching to decimal.\r", "\rSwitching to hexadecimal.\r",
                             "\rSwitching to octal.\r", "\rSwitching to binary.\r"})
        tape.remove(QString::fromLatin1(line));
    return tape;
}

TEST_P(EntryKeys, KeysGiveDisplayValueTapeAndStatements)
{
    const Entry& e = GetParam();
    press(QString::fromUtf8(e.keys));
    EXPECT_EQ(display(), QString::fromUtf8(e.display));
    EXPECT_DOUBLE_EQ(engine->getValue(), e.value);
    EXPECT_EQ(withoutModeLines(takeTape()), QString::fromUtf8(e.tape));
    EXPECT_EQ(recorder.statements, e.recorded);
}

// Digits outside the current base are ignored, so bin 1 2 3 9 leaves 1. In binary the letter keys
// act as operators: A is the bitwise and, so 101 A 110 gives 100. A digit typed after pi is
// appended to the shown text, turning 3.14159265 into 3.141592655.
INSTANTIATE_TEST_SUITE_P(Keypad, EntryKeys, ::testing::Values(
    Entry{"0 0 7", "7", 7, "", {}},
    Entry{"0 . 0 5", "0.05", 0.05, "", {}},
    Entry{"1 . 5 . 2", "1.52", 1.52, "", {}},
    Entry{"3 + 4 = . 5", "0.5", 0.5, "\r3 + 4 = 7\r", {}},
    Entry{"bin 0 0 1 0", "0010", 2, "", {}},
    Entry{"bin 0 0 1 0 + 1 =", "0011", 3, "\r0010 + 1 = 0011\r", {}},
    Entry{"bin 1 2 3 9", "1", 1, "", {}},
    Entry{"oct 7 8 9", "7", 7, "", {}},
    Entry{"hex 1 F", "1F", 31, "", {}},
    Entry{"hex A", "A", 10, "", {}},
    Entry{"bin rec 1 0 1 A 1 1 0 =", "100", 4, "\r101\r & 110 = 100\r", {":band(val,val,6)"}},
    Entry{"bin rec 1 0 1 E", "011", 3, "\r101\r\r « = 011\r", {":bleft(val,val)"}},
    Entry{"bin rec 1 0 1 F", "110", 6, "\r101\r\r » = 110\r", {":bright(val,val)"}},
    Entry{"rec 2 . 5 round", "3", 3, "\r2.5\r\rRounded = 3\r", {":round(val,val)"}},
    Entry{"2 . 5 ± round", "-3", -3, "\r-2.5\r\rRounded = -3\r", {}},
    Entry{"2 . 4 9 9 9 round", "2", 2, "\r2.4999\r\rRounded = 2\r", {}},
    Entry{"hex 1 round", "1", 1, "", {}},
    Entry{"oct 5 A B", "5", 5, "", {}},
    Entry{"rec 2 + pi =", "5.14159265", 5.14159265359,
          "\r2 + 3.14159265 = 5.14159265\r",
          {":set(val,2)", ":set(val,3.141592653589793238462643383279)", ":add(val,val,3.141592653589793)"}},
    Entry{"pi 5", "3.141592655", 3.141592655, "", {}},
    Entry{"rec pi2", "1.57079633", 1.5707963267948966, "", {":set(val,1.5707963267948966)"}},
    Entry{"rec e", "2.71828183", 2.718281828459045, "", {":set(val,2.718281828459045)"}},
    Entry{"±", "-0", 0, "", {}},
    Entry{"± 5", "5", 5, "", {}},
    Entry{"7 + 4 ±", "-4", -4, "\r7", {}}));

TEST_F(KeypadFixture, BinaryDigitCountFollowsTheTypedWidth)
{
    // No mode key is pressed, yet a number typed with just 0 and 1 sets the width: two characters
    // give 2.
    press("1 0");
    EXPECT_EQ(digits(), 2);
    press("clear 1 2");
    EXPECT_EQ(digits(), 0) << "only 0 and 1 set the width";
    press("bin clear 0 0 1 0");
    EXPECT_EQ(digits(), 4) << "the first 0 started the number";
}

TEST_F(KeypadFixture, APointStartedNumberIsNotRecordedAsTyped)
{
    press("rec . 5 sqrt");
    EXPECT_EQ(recorder.statements, QStringList{":sqrt(val,val)"});
}

TEST_F(KeypadFixture, MemoriesAddSubtractRecallAndClear)
{
    press("4 M+2 M+2");
    // Memory keys count from 1 and memory() from 0, so M+2 fills index 1. Adding 4 twice gives 8,
    // and M-2 with 3 later leaves 5.
    EXPECT_EQ(engine->memory(1), 8);
    press("clear MR2");
    EXPECT_EQ(display(), "8");
    press("clear 3 M-2");
    EXPECT_EQ(engine->memory(1), 5);
    press("MC2");
    EXPECT_EQ(engine->memory(1), 0);
    EXPECT_EQ(takeTape(), "\rCleared.\r\rCleared.\r") << "memory keys write nothing";
}

TEST_F(KeypadFixture, MemoryRecallSuppliesThePendingOperand)
{
    press("6 M+1 clear 2 + MR1 =");
    EXPECT_EQ(display(), "8");
}

TEST_F(KeypadFixture, ModeSwitchKeepsTheValueAndRetitlesTheLetterKeys)
{
    press("2 5 5 hex");
    EXPECT_EQ(display(), "FF");
    EXPECT_EQ(digits(), 0) << "FF reads as 0 in decimal";
    EXPECT_EQ(engine->letterTitle(0), "A");
    EXPECT_TRUE(engine->lettersEnabled());
    press("bin");
    EXPECT_EQ(display(), "11111111");
    EXPECT_EQ(digits(), 8);
    // Index 4 is the E key, which rotates left in binary mode.
    EXPECT_EQ(engine->letterTitle(4), "«");
    press("dec");
    EXPECT_EQ(display(), "255");
    EXPECT_FALSE(engine->lettersEnabled());
    EXPECT_EQ(engine->letterTitle(0), "");
    // The constants table is told of every switch in key order: hex is 1, bin is 3 and dec is 0.
    EXPECT_EQ(constants.modes, (QList<int>{1, 3, 0}));
}

TEST_F(KeypadFixture, ModeSwitchIsRecorded)
{
    press("rec hex oct");
    EXPECT_EQ(recorder.statements, (QStringList{":mode(hex)", ":mode(oct)"}));
}

} // namespace
