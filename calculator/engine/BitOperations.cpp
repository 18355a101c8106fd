/*
 * Computes factorials, arrangements, bit operations and rounded trigonometric functions, all on
 * doubles and without shared state. The bit operations turn their operands into binary text with
 * binString, work on the characters and read the result back with binDouble. Combinations and
 * permutations are quotients of fac results.
 */
#include "BitOperations.h"

#include "NumberText.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Truncation to a 32-bit integer that saturates instead of being undefined; NaN gives the minimum.
int32_t saturatingInt(double value)
{
    // NaN needs its own test: comparisons with it are false, so it would otherwise reach the cast,
    // which is undefined for it.
    if (std::isnan(value) || value <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (value >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return int32_t(value);
}

enum class BitRule { And, Or, Xor, Not };

// The operands are compared as binary texts aligned at their last characters, so padding,
// "-" and "." take positions like digits but are neither "0" nor "1".
double bitOperation(double number, double number2, BitRule rule)
{
    const QString left = binString(number);
    const QString right = binString(number2);
    // The extra position lies beyond both texts, so no rule sets it and the result starts with
    // "0".
    const qsizetype length = std::max(left.size(), right.size()) + 1;
    QString result(length, QLatin1Char('0'));
    for (qsizetype k = 1; k <= length; ++k) {
        // Past the start of the shorter text the null character matches neither digit, so only Or
        // can still give a 1 there. For the texts "110" and "11", Or gives "0111" and And gives
        // "0010".
        const QChar l = k <= left.size() ? left[left.size() - k] : QChar();
        const QChar r = k <= right.size() ? right[right.size() - k] : QChar();
        const bool l1 = l == QLatin1Char('1'), r1 = r == QLatin1Char('1');
        const bool l0 = l == QLatin1Char('0'), r0 = r == QLatin1Char('0');
        bool one = false;
        switch (rule) {
        case BitRule::And: one = l1 && r1; break;
        case BitRule::Or: one = l1 || r1; break;
        case BitRule::Xor: one = (l0 && r1) || (l1 && r0); break;
        // Not takes two operands as well and sets a digit where both texts hold "0".
        case BitRule::Not: one = l0 && r0; break;
        }
        if (one)
            result[length - k] = QLatin1Char('1');
    }
    return binDouble(result);
}

} // namespace

// Multiplies the number by the whole numbers from its truncated predecessor down to 2: 5 gives
// 5*4*3*2 = 120, and 4.5 gives 4.5*3*2 = 27. A negative number comes back unchanged, as the loop
// does not start.
double fac(double number)
{
    if (number == 0)
        return 1;
    double result = number;
    // The product of factors this large is infinite long before the count runs out.
    for (int32_t i = saturatingInt(number - 1); i > 1 && !std::isinf(result); --i)
        result *= i;
    return result;
}

double combination(double a, double b)
{
    if (b > a)
        return 0;
    // For 5 and 2 this is 120 / (2 * 6) = 10; when a equals b, fac(0) = 1 keeps the divisor from
    // being zero.
    return fac(a) / (fac(b) * fac(a - b));
}

double permutation(double a, double b)
{
    if (b > a)
        return 0;
    return fac(a) / fac(a - b);
}

double bandOp(double number, double number2)
{
    return bitOperation(number, number2, BitRule::And);
}

double borOp(double number, double number2)
{
    return bitOperation(number, number2, BitRule::Or);
}

double bxorOp(double number, double number2)
{
    return bitOperation(number, number2, BitRule::Xor);
}

double bnotOp(double number, double number2)
{
    return bitOperation(number, number2, BitRule::Not);
}

double bleftOp(double number)
{
    QString text = binString(number);
    // Rotates the whole text, so the first character moves to the end: "1001" becomes "0011". The
    // test is needed because front() requires a non-empty text.
    if (!text.isEmpty())
        text = text.mid(1) + text.front();
    return binDouble(text);
}

double brightOp(double number)
{
    QString text = binString(number);
    // The opposite rotation: "0011" becomes "1001".
    if (!text.isEmpty())
        text = text.back() + text.chopped(1);
    return binDouble(text);
}

// Removes the tiny remainders of floating-point functions: the sine of pi comes out near 1.2e-16
// and is rounded to 0. NaN, as from asinOp(2), stays NaN.
double roundTo11(double value)
{
    return std::round(value * 100000000000.0) / 100000000000.0;
}

// The angles here are in radians, as the standard functions take them; a caller working in degrees
// has to convert first.
double sinOp(double number) { return roundTo11(std::sin(number)); }
double cosOp(double number) { return roundTo11(std::cos(number)); }
double tanOp(double number) { return roundTo11(std::tan(number)); }
double sinhOp(double number) { return roundTo11(std::sinh(number)); }
double coshOp(double number) { return roundTo11(std::cosh(number)); }
double tanhOp(double number) { return roundTo11(std::tanh(number)); }
double asinOp(double number) { return roundTo11(std::asin(number)); }
double acosOp(double number) { return roundTo11(std::acos(number)); }
double atanOp(double number) { return roundTo11(std::atan(number)); }
double asinhOp(double number) { return roundTo11(std::asinh(number)); }
double acoshOp(double number) { return roundTo11(std::acosh(number)); }
double atanhOp(double number) { return roundTo11(std::atanh(number)); }
