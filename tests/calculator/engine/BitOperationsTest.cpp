/*
 * Checks the calculator's factorial, bit, rounding and trigonometric functions by calling them
 * directly, with no keypad engine. The tests walk through tables of inputs and compare the results
 * exactly, which also works for infinities. NaN never equals itself, so it gets separate isnan
 * checks. The tests of bit operations share the global digit count: a row must set it before its
 * calls, because the same numbers give other results at another width.
 */
#include "BitOperations.h"
#include "NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The bit operations read gDigits through binString; it is global, so reset it around every test.
class BitOperations : public ::testing::Test {
protected:
    void SetUp() override { setDigits(0); }
    void TearDown() override { setDigits(0); }
};

} // namespace

TEST(Factorial, MultipliesDownToTwo)
{
    // 20! still fits a double exactly because it holds many factors of two, so exact comparison
    // works up to there. A plain countdown from 1e300 would never end, since subtracting 1 does
    // not change a double of that size.
    const struct {
        double number;
        double result;
    } cases[] = {
        {0, 1}, {1, 1}, {2, 2}, {3, 6}, {5, 120}, {10, 3628800}, {20, 2432902008176640000.0},
        {3.5, 7}, {4.5, 27}, {2.5, 2.5}, {0.5, 0.5}, {1.9, 1.9}, {-3, -3}, {-0.5, -0.5},
        {171, kInf}, {1e10, kInf}, {1e300, kInf}, {kInf, kInf}, {-kInf, -kInf}, {-1e300, -1e300},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fac(c.number), c.result) << c.number;
    // 170! is the largest factorial a double can hold, and its product collects rounding errors,
    // so the ratio is compared with a tolerance.
    EXPECT_NEAR(fac(170) / 7.257415615307999e306, 1.0, 1e-13);
    EXPECT_TRUE(std::isnan(fac(kNaN)));
}

namespace {

// One pair of operands with the result of all four operations. The digits value is the width to
// set before the calls, with 0 for no padding.
struct BitCase {
    int digits;
    double a, b;
    // bnot has a 1 where both texts have a 0: 1100 and 1010 share a 0 in the last place alone,
    // which gives 1.
    double band, bor, bxor, bnot;
};

// Texts are aligned at their last characters; "-", "." and missing positions are neither 0 nor 1.
const BitCase kBitCases[] = {
    {0, 12, 10, 8, 14, 6, 1},    // 1100, 1010
    {0, 5, 1, 1, 5, 0, 0},       // 101, 1: only the last positions pair up
    {3, 5, 1, 1, 5, 4, 2},       // 101, 001
    {0, 5, 0, 0, 5, 0, 0},       // zero's text is empty
    {4, 5, 0, 0, 5, 5, 10},      // 0101, 0000
    {0, 2.5, 3, 1, 11, 0, 0},    // 10.1, 11
    {0, -5, 3, 1, 7, 2, 0},      // -101, 11
    {0, 0, 0, 0, 0, 0, 0},
    {8, 0, 0, 0, 0, 0, 255},
    {0, 4294967296.0, 1, 0, 4294967297.0, 1, 0}, // beyond 32 bits
    {0, kNaN, 7, 0, 7, 0, 0},    // "NaN" has no digits
};

} // namespace

TEST_F(BitOperations, CompareBinaryTextsFromTheirEnds)
{
    for (const auto& c : kBitCases) {
        setDigits(c.digits);
        // The operations are symmetric, so each row must hold with its operands in either order.
        for (const bool swapped : {false, true}) {
            const double a = swapped ? c.b : c.a;
            const double b = swapped ? c.a : c.b;
            // Several expectations share this loop, so the trace names the failing operands and
            // width.
            SCOPED_TRACE(std::to_string(a) + " , " + std::to_string(b) + " gDigits " + std::to_string(c.digits));
            EXPECT_EQ(bandOp(a, b), c.band);
            EXPECT_EQ(borOp(a, b), c.bor);
            EXPECT_EQ(bxorOp(a, b), c.bxor);
            EXPECT_EQ(bnotOp(a, b), c.bnot);
        }
    }
}

TEST_F(BitOperations, RotationsMoveEveryCharacterOfTheText)
{
    // The first character moves to the end for left, and the last one to the front for right. A
    // minus sign that lands inside the text still takes up a place and counts as 0 there, so 101-
    // and 1-10 both read as 1010, which is 10.
    const struct {
        int digits;
        double number;
        double left, right;
    } cases[] = {
        {0, 5, 3, 6},       // 101 -> 011, 110
        {8, 5, 10, 130},    // 00000101 -> 00001010, 10000010
        {0, 1, 1, 1},
        {0, 0, 0, 0},       // empty text
        {3, 0, 0, 0},
        {0, 2.5, 0.75, 6},  // 10.1 -> 0.11, 110.
        {0, -5, 10, 10},    // -101 -> 101-, 1-10
        {0, 12, 9, 6},      // 1100 -> 1001, 0110
    };
    for (const auto& c : cases) {
        setDigits(c.digits);
        EXPECT_EQ(bleftOp(c.number), c.left) << c.number << " gDigits " << c.digits;
        EXPECT_EQ(brightOp(c.number), c.right) << c.number << " gDigits " << c.digits;
    }
}

TEST(RoundTo11, RoundsToElevenPlaces)
{
    // The twelfth decimal is a 6, so the eleventh goes up from 1 to 2.
    EXPECT_EQ(roundTo11(0.123456789016), 0.12345678902);
    EXPECT_EQ(roundTo11(-2.0000000000049), -2.0);
    EXPECT_EQ(roundTo11(-0.123456789016), -0.12345678902);
    EXPECT_EQ(roundTo11(1e-12), 0.0);
    EXPECT_EQ(roundTo11(1e300), kInf); // the scaled value overflows
    EXPECT_TRUE(std::isnan(roundTo11(kNaN)));
    EXPECT_EQ(roundTo11(-kInf), -kInf);
}

TEST(FunctionWrappers, RoundTheLibraryResult)
{
    // M_PI is not exactly pi, so the library's sine is about 1.2e-16 here. Rounding to eleven
    // places makes it 0.
    EXPECT_EQ(sinOp(M_PI), 0.0);
    EXPECT_EQ(cosOp(M_PI / 2), 0.0);
    EXPECT_EQ(sinOp(M_PI / 6), 0.5);
    EXPECT_EQ(tanOp(M_PI / 4), 1.0);

    // Expected values carry at most eleven decimals. The cosh of 700 is finite, near 5e303, but
    // scaling it for the rounding overflows, so infinity is expected.
    const struct {
        const char* name;
        double (*wrapper)(double);
        double argument;
        double result;
    } cases[] = {
        {"sin", sinOp, 1, 0.84147098481},     {"cos", cosOp, 1, 0.54030230587},
        {"tan", tanOp, 1, 1.55740772465},     {"sinh", sinhOp, 1, 1.17520119364},
        {"cosh", coshOp, 1, 1.54308063482},   {"tanh", tanhOp, 1, 0.76159415596},
        {"asin", asinOp, 0.5, 0.5235987756},  {"acos", acosOp, 0.5, 1.0471975512},
        {"atan", atanOp, 1, 0.7853981634},    {"asinh", asinhOp, 1, 0.88137358702},
        {"acosh", acoshOp, 2, 1.31695789692}, {"atanh", atanhOp, 0.5, 0.54930614433},
        {"cosh", coshOp, 700, kInf},          {"atanh", atanhOp, 1, kInf},
        {"sinh", sinhOp, -800, -kInf},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.wrapper(c.argument), c.result) << c.name << " " << c.argument;

    EXPECT_TRUE(std::isnan(asinOp(2)));
    EXPECT_TRUE(std::isnan(acoshOp(0.5)));
    EXPECT_TRUE(std::isnan(sinOp(kInf)));
}
