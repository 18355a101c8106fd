/*
 * Checks that number text does not depend on the process locale. g, e and f are compared with
 * fixed strings and then with snprintf over random doubles, while roundTrip is checked by reading
 * its text back with leadingDouble. The comparison with snprintf needs LC_NUMERIC to be "C". The
 * last test switches to a comma-decimal locale on purpose and restores "C" on the way out, so the
 * order of tests does not matter.
 */
#include "TestEnvironment.h"
#include "CNumberFormat.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds the format at run time: style "g" with precision 6 gives "%.6g". The widest text asked
// for is the largest double, negative, with 30 decimals: a sign, 309 digits, a point and 30 more
// make 341 characters, well inside the 512.
std::string printfText(const char* style, int precision, double value)
{
    const std::string format = std::string("%.") + std::to_string(precision) + style;
    std::vector<char> buffer(512);
    std::snprintf(buffer.data(), buffer.size(), format.c_str(), value);
    return buffer.data();
}

// Doubles of every magnitude, both signs, and subnormals, from raw bit patterns.
std::vector<double> sampleDoubles(int count)
{
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937_64 random(20240611);
    std::vector<double> values;
    while (int(values.size()) < count) {
        const double value = std::bit_cast<double>(random());
        // Bit patterns with all exponent bits set are infinities or NaNs. They are dropped here
        // and tested by name elsewhere.
        if (std::isfinite(value))
            values.push_back(value);
    }
    return values;
}

struct FormatCase {
    QString (*format)(double, int);
    double value;
    int precision;
    const char* text;
};

} // namespace

TEST(CNumberFormat, FormatsKnownValues)
{
    using namespace CNumberFormat;
    // The g rows sit at the switch between styles: with precision 6, an exponent of 5 stays fixed
    // and 6 turns to exponent form, as does anything below -4. Precision 0 counts as 1, so 123
    // becomes 1e+02. Exact ties go to the even digit: 2.5 gives 2, 3.5 gives 4. NaN loses its
    // sign, infinity keeps it.
    const FormatCase cases[] = {
        {g, 1234567.0, 6, "1.23457e+06"},
        {g, 100000.0, 6, "100000"},
        {g, 1000000.0, 6, "1e+06"},
        {g, 0.0001, 6, "0.0001"},
        {g, 0.00001, 6, "1e-05"},
        {g, 2.5, 6, "2.5"},
        {g, -0.0, 6, "-0"},
        {g, 123.0, 0, "1e+02"},
        {g, 0.1, 17, "0.10000000000000001"},
        {g, 1.0 / 3.0, 9, "0.333333333"},
        {e, 1234567.0, 6, "1.234567e+06"},
        {e, 0.0, 6, "0.000000e+00"},
        {e, 1e-300, 2, "1.00e-300"},
        {f, 2.5, 0, "2"},
        {f, 3.5, 0, "4"},
        {f, 1e20, 2, "100000000000000000000.00"},
        {f, -0.125, 2, "-0.12"},
        {g, kNaN, 6, "nan"},
        {g, -kNaN, 6, "nan"},
        {e, std::nan(""), 3, "nan"},
        {f, kInf, 2, "inf"},
        {g, -kInf, 6, "-inf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.format(c.value, c.precision), QString::fromLatin1(c.text)) << c.text;
}

TEST(CNumberFormat, DefaultPrecisionIsSix)
{
    EXPECT_EQ(CNumberFormat::g(M_PI), QStringLiteral("3.14159"));
    EXPECT_EQ(CNumberFormat::e(M_PI), QStringLiteral("3.141593e+00"));
    EXPECT_EQ(CNumberFormat::f(M_PI), QStringLiteral("3.141593"));
}

TEST(CNumberFormat, MatchesPrintfInTheCLocale)
{
    // snprintf takes its decimal point from LC_NUMERIC, so under another locale the expected text
    // itself would change.
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    for (const double value : sampleDoubles(400)) {
        // 17 significant digits identify any double; 25 goes beyond that and shows that the
        // further digits are those of the exact binary value.
        for (const int precision : {0, 1, 2, 6, 9, 15, 17, 25}) {
            SCOPED_TRACE(printfText("a", 0, value) + " precision " + std::to_string(precision));
            EXPECT_EQ(CNumberFormat::g(value, precision).toStdString(), printfText("g", precision, value));
            EXPECT_EQ(CNumberFormat::e(value, precision).toStdString(), printfText("e", precision, value));
            // Fixed text grows with the value, so the loop stops at 1e60 and the check after it
            // covers the extreme.
            if (std::fabs(value) < 1e60) {
                EXPECT_EQ(CNumberFormat::f(value, precision).toStdString(), printfText("f", precision, value));
            }
        }
    }
    // Room for the widest fixed text there is.
    const double largest = std::numeric_limits<double>::max();
    EXPECT_EQ(CNumberFormat::f(-largest, 30).toStdString(), printfText("f", 30, -largest));
}

TEST(CNumberFormat, RoundTripIsShortestExactText)
{
    EXPECT_EQ(CNumberFormat::roundTrip(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(CNumberFormat::roundTrip(123.0), QStringLiteral("123"));
    EXPECT_EQ(CNumberFormat::roundTrip(1e20), QStringLiteral("1e+20"));
    EXPECT_EQ(CNumberFormat::roundTrip(-0.0), QStringLiteral("-0"));
    EXPECT_EQ(CNumberFormat::roundTrip(5e-324), QStringLiteral("5e-324"));
    EXPECT_EQ(CNumberFormat::roundTrip(kNaN), QStringLiteral("nan"));
    EXPECT_EQ(CNumberFormat::roundTrip(-kInf), QStringLiteral("-inf"));

    for (const double value : sampleDoubles(2000)) {
        const QString text = CNumberFormat::roundTrip(value);
        // Bits are compared because == takes 0.0 and -0.0 for equal and would miss a lost sign.
        ASSERT_EQ(std::bit_cast<uint64_t>(CNumberFormat::leadingDouble(text)), std::bit_cast<uint64_t>(value))
            << text.toStdString();
        // Never longer than the shortest exponent form that reads back the same.
        int precision = 0;
        // Ends by precision 16 at the latest: that is 17 significant digits, enough for any finite
        // double to read back the same.
        while (CNumberFormat::leadingDouble(CNumberFormat::e(value, precision)) != value)
            ++precision;
        // Less is allowed because fixed text can be shorter: 123 takes three characters, 1.23e+02
        // takes eight.
        EXPECT_LE(text.size(), CNumberFormat::e(value, precision).size()) << text.toStdString();
    }
}

TEST(CNumberFormat, LeadingDoubleReadsLikeStrtod)
{
    struct Case {
        const char* text;
        double value;
    };
    // Reading stops at the first character that cannot continue the number. An exponent without
    // digits is left out, so "1e+" is 1, and text with no number at all gives 0. "1e400" overflows
    // to infinity, and leading zeros do not mean octal.
    const Case cases[] = {
        {"12abc", 12},       {"  12.5 ", 12.5},   {"\t-3e2x", -300},   {"+7", 7},
        {".5", 0.5},         {"1.", 1},           {"1e", 1},           {"1e+", 1},
        {"1,5", 1},          {"abc", 0},          {"", 0},             {"-", 0},
        {".", 0},            {"e5", 0},           {"1e400", kInf},     {"-inf", -kInf},
        {"Infinity", kInf},  {"2.5E-1", 0.25},    {"00017", 17},       {"1 2", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CNumberFormat::leadingDouble(QString::fromLatin1(c.text)), c.value) << c.text;
    // NaN equals nothing, itself included, so it cannot be a row in the table.
    EXPECT_TRUE(std::isnan(CNumberFormat::leadingDouble(QStringLiteral("nan"))));
    EXPECT_EQ(CNumberFormat::leadingDouble(QStringLiteral("0.1")), 0.1);
}

namespace {

// Switches LC_NUMERIC to a comma-decimal locale, and back to "C" however the test ends.
class CommaLocale {
public:
    CommaLocale()
    {
        m_active = TestEnvironment::useCommaDecimalLocale();
    }
    // ASSERT_* and GTEST_SKIP leave by returning, so this runs then too. A comma locale left
    // behind would fail the test that requires "C".
    ~CommaLocale() { std::setlocale(LC_NUMERIC, "C"); }
    bool active() const { return m_active; }

private:
    bool m_active = false;
};

} // namespace

TEST(CNumberFormat, IgnoresACommaDecimalLocale)
{
    CommaLocale locale;
    if (!locale.active())
        GTEST_SKIP() << "no comma-decimal locale installed";
    // With a comma as the decimal sign, strtod stops at the point and returns 1.
    ASSERT_EQ(std::strtod("1.5", nullptr), 1.0); // the locale really is in force

    EXPECT_EQ(CNumberFormat::leadingDouble(QStringLiteral("1.5")), 1.5);
    // The comma still ends the number, although the locale in force would accept it.
    EXPECT_EQ(CNumberFormat::leadingDouble(QStringLiteral("1,5")), 1.0);
    EXPECT_EQ(CNumberFormat::g(1.5), QStringLiteral("1.5"));
    EXPECT_EQ(CNumberFormat::e(1234567.0), QStringLiteral("1.234567e+06"));
    EXPECT_EQ(CNumberFormat::f(0.25, 2), QStringLiteral("0.25"));
    EXPECT_EQ(CNumberFormat::roundTrip(0.1), QStringLiteral("0.1"));
}
