/*
 * Converts numbers to calculator text and back in decimal, hexadecimal, octal and binary.
 * stringConvert and numberConvert pick the mode; decimal goes to CNumberFormat, while the other
 * three bases share baseString for writing and baseDouble for reading. The width kept by setDigits
 * is shared by the whole program and affects binary text alone, so it must be set before the text
 * is made. Two small helpers take the last line of a tape text and map a matrix tag to a mode.
 */
#include "NumberText.h"

#include "CNumberFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Minimum length of binary text, counting point and fraction digits but not the sign. Zero means
// no padding.
int gDigits = 0;

// Fraction digits stop at this position of the working text, as the display always had it.
constexpr int kLastPosition = 254;

QString baseString(double number, int base, bool padToDigits)
{
    if (std::isnan(number))
        return QStringLiteral("NaN");
    const bool negative = number < 0;
    double magnitude = negative ? -number : number;
    if (std::isinf(magnitude))
        return QStringLiteral("Inf");
    // With no width set, a binary zero is empty text; hexadecimal and octal zeros still show "0".
    if (padToDigits && magnitude == 0 && gDigits == 0)
        return QString();

    // Dividing by a power of two is exact, so the count is exact too.
    int decimal = 0;
    double quotient = magnitude;
    // Counts integer digits, at least one, so that 0.5 keeps a leading zero. For 255 in base 16
    // the quotients are 15.9 and 0.996, which makes two digits.
    do {
        quotient /= base;
        ++decimal;
    } while (quotient >= 1);

    double integer = std::trunc(magnitude);
    double fraction = magnitude - integer;
    const bool hasFraction = fraction != 0;

    // Large integer parts get as many positions as they need; below that the text keeps 255.
    std::string text(std::max<std::size_t>(kLastPosition + 1, std::size_t(decimal) + 1), '.');
    static const char digitChars[] = "0123456789ABCDEF";

    // fmod and division by the base are exact for bases 2, 8 and 16, whatever the size.
    for (int i = decimal - 1; i >= 0; --i) {
        // Digits come out lowest first and are stored from right to left: 26 in base 16 gives A,
        // then 1.
        const double digit = std::fmod(integer, base);
        text[i] = digitChars[int(digit)];
        integer = (integer - digit) / base;
    }

    // Each multiplication moves the next digit in front of the point: 0.625 in base 2 gives 1, 0,
    // 1 and then zeros.
    for (int position = decimal + 1; position <= kLastPosition; ++position) {
        fraction *= base;
        const int digit = int(fraction);
        fraction -= digit;
        text[position] = digitChars[digit];
    }

    // The point must still be in place here, since it stops the stripping from eating integer
    // zeros: 16 in base 16 goes from "10.000..." to "10." and only then to "10".
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!hasFraction)
        text.erase(decimal, 1);

    QString result = QString::fromLatin1(text.data(), qsizetype(text.size()));
    // Padding comes before the sign, so the minus stands outside the width: -5 at width 8 gives
    // "-00000101".
    if (padToDigits && result.size() < gDigits)
        result.prepend(QString(gDigits - result.size(), QLatin1Char('0')));
    if (negative)
        result.prepend(QLatin1Char('-'));
    return result;
}

// A character that is no digit of the base, lower-case letters included, counts as 0 but still
// holds its place: binary "121" reads as 101, which is 5.
int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int value = -1;
    if (u >= '0' && u <= '9')
        value = u - '0';
    else if (u >= 'A' && u <= 'F')
        value = u - 'A' + 10;
    return value >= 0 && value < base ? value : 0;
}

double baseDouble(const QString& string, int base)
{
    if (string.isEmpty())
        return 0;
    // The special values are recognised by their first letter alone, matching the "NaN" and "Inf"
    // that baseString writes.
    if (string.front() == QLatin1Char('N'))
        return std::numeric_limits<double>::quiet_NaN();
    if (string.front() == QLatin1Char('I'))
        return std::numeric_limits<double>::infinity();

    const bool negative = string.front() == QLatin1Char('-');
    const QStringView rest = QStringView(string).mid(negative ? 1 : 0);
    qsizetype point = rest.indexOf(QLatin1Char('.'));
    if (point < 0)
        point = rest.size();

    // Zero digits add nothing, so an overflowing place value never meets them.
    double sum = 0;
    double place = 1;
    // Integer digits are summed from the point leftwards, fraction digits from the point
    // rightwards: "1A.8" in base 16 gives 10 + 16 + 8/16 = 26.5.
    for (qsizetype i = point - 1; i >= 0; --i) {
        if (const int digit = digitValue(rest[i], base))
            sum += digit * place;
        place *= base;
    }
    place = 1;
    for (qsizetype i = point + 1; i < rest.size(); ++i) {
        place /= base;
        if (const int digit = digitValue(rest[i], base))
            sum += digit * place;
    }
    return negative ? -sum : sum;
}

} // namespace

void setDigits(int number)
{
    gDigits = number;
}

int digits()
{
    return gDigits;
}

QString hexString(double number)
{
    return baseString(number, 16, false);
}

QString octString(double number)
{
    return baseString(number, 8, false);
}

QString binString(double number)
{
    return baseString(number, 2, true);
}

double hexDouble(const QString& string)
{
    return baseDouble(string, 16);
}

double octDouble(const QString& string)
{
    return baseDouble(string, 8);
}

double binDouble(const QString& string)
{
    return baseDouble(string, 2);
}

QString stringConvert(double number, modeType modeNum, bool sci)
{
    switch (modeNum) {
    case modeType::dec: return sci ? CNumberFormat::e(number) : CNumberFormat::g(number);
    case modeType::hex: return hexString(number);
    case modeType::oct: return octString(number);
    case modeType::bin: return binString(number);
    }
    return QString();
}

double numberConvert(const QString& string, modeType modeNum, bool sci)
{
    switch (modeNum) {
    case modeType::dec: return CNumberFormat::leadingDouble(string);
    case modeType::hex: return hexDouble(string);
    case modeType::oct: return octDouble(string);
    case modeType::bin: return binDouble(string);
    }
    return 0;
}

QString lastLine(const QString& string)
{
    // Starts at the last character but one, so that the return ending the text is not taken for
    // the start of its last line: "a\rb\r" gives "b". Without an earlier return the text comes
    // back whole.
    for (qsizetype i = string.size() - 2; i >= 0; --i) {
        if (string[i] == QLatin1Char('\r')) {
            QString line = string.mid(i + 1);
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            return line;
        }
    }
    return string;
}

modeType modeForTag(int tag)
{
    switch (tag) {
    case 2: return modeType::hex;
    case 3: return modeType::oct;
    case 4: return modeType::bin;
    default: return modeType::dec;
    }
}
