/*
 * Checks the conversion of doubles to hexadecimal, octal and binary text and back, including the
 * process-wide digit count that pads binary text. A table fixes exact texts and what the readers
 * make of odd input, and a random run then confirms that written text reads back to the same
 * double. Further tests cover the functions that pick a writer or reader by mode, and the one that
 * takes the last line from a tape text. A test that changes the digit count relies on the fixture
 * to put it back to 0.
 */
#include "NumberText.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// gDigits is process-wide; every test starts and ends with it at 0.
class NumberText : public ::testing::Test {
protected:
    void SetUp() override { setDigits(0); }
    void TearDown() override { setDigits(0); }
};

enum class Base { hex, oct, bin };
// A row is limited to one direction when the trip is not reversible. Negative infinity is written
// as "Inf", which reads back as positive infinity, so it is marked writes; "0x1F" reads as 31 but
// is written as "1F", so it is marked reads.
enum class Way { both, writes, reads };

QString write(Base base, double number)
{
    switch (base) {
    case Base::hex: return hexString(number);
    case Base::oct: return octString(number);
    case Base::bin: return binString(number);
    }
    // Reached only if the value is none of the three enumerators.
    return {};
}

double read(Base base, const QString& text)
{
    switch (base) {
    case Base::hex: return hexDouble(text);
    case Base::oct: return octDouble(text);
    case Base::bin: return binDouble(text);
    }
    return 0;
}

const char* baseName(Base base)
{
    return base == Base::hex ? "hex" : base == Base::oct ? "oct" : "bin";
}

// Compares bit patterns, so 0.0 and -0.0 count as different, which == would not notice. Two NaNs
// match whatever their payload bits are.
bool sameDouble(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

struct TextCase {
    Base base;
    // Padding applies to binary text alone: with 8 digits, 5 becomes "00000101" in binary but
    // stays "5" in hexadecimal. The point and the fraction count towards the width but the sign
    // does not, so with 4 digits 0.5 gives "00.1" and -5 gives "-0101".
    int digits; // gDigits while the case runs
    // Input for the writer and expected result for the reader.
    double number;
    std::string text;
    Way way;
};

// Spell out long expected texts: 2^1000 in binary is a 1 and 1000 zeros, in hexadecimal a 1 and
// 1000/4 = 250 zeros, and in octal, as 1000 = 3 * 333 + 1, a 2 and 333 zeros.
std::string ones(int count) { return std::string(count, '1'); }
std::string zeros(int count) { return std::string(count, '0'); }

const TextCase kTextCases[] = {
    // fractions and negatives
    {Base::hex, 0, 255.5, "FF.8", Way::both},
    {Base::oct, 0, 255.5, "377.4", Way::both},
    {Base::bin, 0, 255.5, "11111111.1", Way::both},
    {Base::hex, 0, -8.25, "-8.4", Way::both},
    {Base::oct, 0, -8.25, "-10.2", Way::both},
    {Base::bin, 0, -8.25, "-1000.01", Way::both},
    {Base::hex, 0, 0.5, "0.8", Way::both},
    {Base::hex, 0, 3.0, "3", Way::both},
    {Base::hex, 0, 16.0, "10", Way::both},
    {Base::hex, 0, 0.1, "0.1999999999999A", Way::both},
    {Base::oct, 0, 0.1, "0.0631463146314631464", Way::both},
    {Base::bin, 0, 0.1, "0.0001100110011001100110011001100110011001100110011001101", Way::both},
    // the largest 32-bit integer part
    {Base::hex, 0, 2147483647.0, "7FFFFFFF", Way::both},
    {Base::oct, 0, 2147483647.0, "17777777777", Way::both},
    {Base::bin, 0, 2147483647.0, ones(31), Way::both},
    // integer parts of 2^31 and beyond keep every digit
    {Base::hex, 0, 2147483648.0, "80000000", Way::both},
    {Base::bin, 0, 2147483648.0, "1" + zeros(31), Way::both},
    {Base::hex, 0, -4294967296.0, "-100000000", Way::both},
    {Base::hex, 0, 2147483648.5, "80000000.8", Way::both},
    {Base::oct, 0, std::ldexp(1.0, 40), "2" + zeros(13), Way::both},
    {Base::hex, 0, std::ldexp(1.0, 53) + 2, "20000000000002", Way::both},
    {Base::hex, 0, 1e20, "56BC75E2D63100000", Way::both},
    {Base::hex, 0, std::ldexp(1.0, 1000), "1" + zeros(250), Way::both},
    {Base::oct, 0, std::ldexp(1.0, 1000), "2" + zeros(333), Way::both},
    {Base::bin, 0, std::ldexp(1.0, 1000), "1" + zeros(1000), Way::both},
    {Base::bin, 0, -std::numeric_limits<double>::max(), "-" + ones(53) + zeros(971), Way::both},
    // zero and the gDigits padding
    {Base::hex, 0, 0.0, "0", Way::both},
    {Base::oct, 0, 0.0, "0", Way::both},
    {Base::bin, 0, 0.0, "", Way::both},
    {Base::bin, 3, 0.0, "000", Way::both},
    {Base::bin, 0, -0.0, "", Way::writes},
    {Base::hex, 3, 0.0, "0", Way::writes},
    {Base::bin, 8, 5.0, "00000101", Way::both},
    {Base::bin, 4, -5.0, "-0101", Way::both},
    {Base::bin, 4, 0.5, "00.1", Way::both},
    {Base::bin, 2, 5.0, "101", Way::both},
    {Base::hex, 8, 5.0, "5", Way::both},
    // fraction digits end at position 254
    {Base::bin, 0, std::ldexp(1.0, -253), "0." + zeros(252) + "1", Way::both},
    {Base::bin, 0, std::ldexp(1.0, -254), "0.", Way::writes},
    {Base::bin, 0, 1e-80, "0.", Way::writes},
    {Base::hex, 0, 0.0, "0.", Way::reads},
    // NaN and infinities
    {Base::hex, 0, kNaN, "NaN", Way::both},
    {Base::oct, 0, kNaN, "NaN", Way::both},
    {Base::bin, 0, kNaN, "NaN", Way::both},
    {Base::hex, 0, kInf, "Inf", Way::both},
    {Base::oct, 0, -kInf, "Inf", Way::writes},
    {Base::bin, 0, -kInf, "Inf", Way::writes},
    {Base::bin, 5, kInf, "Inf", Way::both},
    {Base::hex, 0, kNaN, "Nonsense", Way::reads},
    {Base::oct, 0, kInf, "Ixyz", Way::reads},
    // what the readers make of other characters
    {Base::hex, 0, 31.0, "1F", Way::both},
    {Base::hex, 0, -31.0, "-1F", Way::both},
    {Base::hex, 0, 0.0, "ff", Way::reads},
    {Base::hex, 0, 258.0, "1G2", Way::reads},
    {Base::hex, 0, 31.0, "0x1F", Way::reads},
    {Base::hex, 0, 0.5, ".8", Way::reads},
    {Base::hex, 0, 10.6904296875, "A.B.C", Way::reads},
    {Base::hex, 0, 0.0, "", Way::reads},
    {Base::hex, 0, 257.0, "1-1", Way::reads},
    {Base::hex, 0, 16.0, "1 ", Way::reads},
    {Base::oct, 0, 0.0, "8", Way::reads},
    {Base::oct, 0, -15.0, "-17", Way::both},
    {Base::oct, 0, 8.5, "10.4", Way::both},
    {Base::bin, 0, 2.0, "0010", Way::reads},
    {Base::bin, 0, 0.0, "2", Way::reads},
    {Base::bin, 0, 1.25, "1.01", Way::both},
    {Base::bin, 0, -5.0, "-101", Way::both},
    {Base::bin, 0, 10.0, "101-", Way::reads},
};

} // namespace

// One row can be checked in both directions, and the digit count is set anew for each row, so no
// row depends on the one before it.
TEST_F(NumberText, WritersAndReadersFollowTheTable)
{
    for (const auto& c : kTextCases) {
        // The text is cut to 40 characters because some binary rows run to more than a thousand.
        SCOPED_TRACE(std::string(baseName(c.base)) + " gDigits " + std::to_string(c.digits) + " \"" +
                     c.text.substr(0, 40) + "\"");
        setDigits(c.digits);
        const QString text = QString::fromStdString(c.text);
        if (c.way != Way::reads) {
            EXPECT_EQ(write(c.base, c.number), text);
        }
        if (c.way != Way::writes) {
            const double value = read(c.base, text);
            EXPECT_TRUE(sameDouble(value, c.number)) << value;
        }
    }
}

// 1F is 31 and the 8 after the point is 8/16, so the result is -31.5. The sign and the point make
// the reader handle each part of a number while the caller's string must stay as it was.
TEST_F(NumberText, ReadersLeaveTheirTextAlone)
{
    const QString text = QStringLiteral("-1F.8");
    const QString copy = text;
    EXPECT_EQ(hexDouble(text), -31.5);
    EXPECT_EQ(text, copy);
}

TEST_F(NumberText, DigitsIsWhatSetDigitsStored)
{
    EXPECT_EQ(digits(), 0);
    setDigits(12);
    EXPECT_EQ(digits(), 12);
    // Eleven zeros and the 1 fill the twelve places, and the minus sign comes on top.
    EXPECT_EQ(binString(-1), QStringLiteral("-000000000001")); // the sign comes after the padding
    // A negative count is stored as it is and differs from 0 when zero is written: here the text
    // is "0", whereas a count of 0 gives an empty text.
    setDigits(-3);
    EXPECT_EQ(binString(0), QStringLiteral("0"));
}

TEST_F(NumberText, EveryWriterTextReadsBackExactly)
{
    // The fixed seed makes the same sequence of numbers come up on each run, so a failure can be
    // repeated.
    std::mt19937_64 random(31);
    std::uniform_int_distribution<int> exponent(0, 30);
    std::uniform_int_distribution<int> width(0, 40);
    for (int i = 0; i < 20000; ++i) {
        // A full 53-bit mantissa at a random scale: 1 <= |x| < 2^31.
        const double mantissa = 1.0 + double(random() >> 12) / double(uint64_t(1) << 52);
        double x = std::ldexp(mantissa, exponent(random));
        if (random() & 1)
            x = -x;
        // Every fourth number is written with a random padding of 0 to 40, since leading zeros
        // must not change what the binary reader returns.
        setDigits(i % 4 == 0 ? width(random) : 0);
        // ASSERT stops at the first mismatch, which keeps one broken writer from reporting
        // thousands of failures.
        ASSERT_EQ(hexDouble(hexString(x)), x) << hexString(x).toStdString();
        ASSERT_EQ(octDouble(octString(x)), x) << octString(x).toStdString();
        ASSERT_EQ(binDouble(binString(x)), x) << binString(x).toStdString();
    }
    setDigits(0);
    // These values start at 2^31, where the random numbers above end, and go up to the largest
    // double.
    for (const double x : {2147483648.0, 4294967295.0, std::ldexp(1.0, 40), std::ldexp(1.0, 53) + 2, 1e20,
                           -1e20, std::ldexp(1.0, 1000), 1.2345678901234567e300,
                           std::numeric_limits<double>::max()}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(hexDouble(hexString(x)), x);
        EXPECT_EQ(octDouble(octString(x)), x);
        EXPECT_EQ(binDouble(binString(x)), x);
    }
}

// Plain decimal keeps six significant digits, so 1234567 becomes 1.23457e+06, while scientific
// notation keeps six places after the point and gives 1.234567e+06.
TEST_F(NumberText, StringConvertChoosesTheModesWriter)
{
    EXPECT_EQ(stringConvert(1234567.0, modeType::dec, false), QStringLiteral("1.23457e+06"));
    EXPECT_EQ(stringConvert(1234567.0, modeType::dec, true), QStringLiteral("1.234567e+06"));
    EXPECT_EQ(stringConvert(0.5, modeType::dec, false), QStringLiteral("0.5"));
    EXPECT_EQ(stringConvert(0.5, modeType::dec, true), QStringLiteral("5.000000e-01"));
    // The notation flag has no effect outside decimal mode.
    for (const bool sci : {false, true}) {
        EXPECT_EQ(stringConvert(255.5, modeType::hex, sci), QStringLiteral("FF.8"));
        EXPECT_EQ(stringConvert(255.5, modeType::oct, sci), QStringLiteral("377.4"));
        EXPECT_EQ(stringConvert(255.5, modeType::bin, sci), QStringLiteral("11111111.1"));
    }
    // The digit count also reaches binary text made through this function.
    setDigits(4);
    EXPECT_EQ(stringConvert(1, modeType::bin, false), QStringLiteral("0001"));
    // A mode outside the known ones yields a null string, which isNull() tells apart from a merely
    // empty one such as binary zero.
    EXPECT_TRUE(stringConvert(1, modeType(4), false).isNull());
    EXPECT_TRUE(stringConvert(1, modeType(-1), true).isNull());
}

// The decimal reader accepts leading spaces and stops at the first character that does not fit, so
// "12abc" gives 12 and "abc" gives 0. An unknown mode gives 0 as well.
TEST_F(NumberText, NumberConvertChoosesTheModesReader)
{
    EXPECT_EQ(numberConvert(QStringLiteral("12abc"), modeType::dec, false), 12);
    EXPECT_EQ(numberConvert(QStringLiteral("abc"), modeType::dec, true), 0);
    EXPECT_EQ(numberConvert(QStringLiteral(" -1.5e3"), modeType::dec, false), -1500);
    EXPECT_EQ(numberConvert(QStringLiteral("1F"), modeType::hex, false), 31);
    EXPECT_EQ(numberConvert(QStringLiteral("17"), modeType::oct, true), 15);
    EXPECT_EQ(numberConvert(QStringLiteral("101"), modeType::bin, false), 5);
    EXPECT_EQ(numberConvert(QStringLiteral("12"), modeType(7), false), 0);
}

TEST(LastLine, PicksTheLastTapeLine)
{
    // One closing \r is left off when another \r comes before it, so "abc\rdef\r" gives "def" and
    // "abc\r\r" gives the empty line between the two. With no earlier \r the text comes back
    // whole, closing \r included. A \n does not separate lines.
    const struct {
        QString text;
        QString line;
    } cases[] = {
        {QStringLiteral("abc\rdef\r"), QStringLiteral("def")},
        {QStringLiteral("abc\rdef"), QStringLiteral("def")},
        {QStringLiteral("abc\r"), QStringLiteral("abc\r")},
        {QStringLiteral("x"), QStringLiteral("x")},
        {QStringLiteral("\r"), QStringLiteral("\r")},
        {QString(), QString()},
        {QStringLiteral("a\rb\rc\r"), QStringLiteral("c")},
        {QStringLiteral("abc\r\r"), QString()},
        {QStringLiteral("\rdef"), QStringLiteral("def")},
        {QStringLiteral("abc\ndef"), QStringLiteral("abc\ndef")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lastLine(c.text), c.line) << c.text.toStdString();
}
