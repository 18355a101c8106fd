/*
 * Turns script text into numbers and numbers into operand text. The two readers skip white space,
 * take the longest numeric beginning and ignore what follows, so text without a number yields 0
 * rather than an error. operandText writes infinities as 1e999 because leadingNumber accepts only
 * decimal forms; truncated makes any double fit an int.
 */
#include "ScriptText.h"

#include "CNumberFormat.h"

#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace ScriptText {

namespace {

bool isSpace(QChar c)
{
    // The C library's white space in the C locale.
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

qsizetype skipSpace(QStringView text, qsizetype at)
{
    while (at < text.size() && isSpace(text[at]))
        ++at;
    return at;
}

} // namespace

int leadingInteger(QStringView text, qsizetype from)
{
    if (from < 0 || from >= text.size())
        return 0;
    qsizetype at = skipSpace(text, from);
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
        negative = text[at++] == u'-';
    long long value = 0;
    // One past the int maximum, 2147483648, so that -2147483648 still comes out exactly. Capping
    // at each digit keeps the product far inside long long however many digits follow.
    const long long limit = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
    for (; at < text.size() && isDigit(text[at]); ++at)
        value = std::min(limit, value * 10 + (text[at].unicode() - u'0'));
    if (negative)
        value = -value;
    return int(std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

double leadingNumber(QStringView text)
{
    const qsizetype begin = skipSpace(text, 0);
    qsizetype at = begin;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
        ++at;
    qsizetype digits = 0;
    for (; at < text.size() && isDigit(text[at]); ++at)
        ++digits;
    if (at < text.size() && text[at] == u'.') {
        ++at;
        for (; at < text.size() && isDigit(text[at]); ++at)
            ++digits;
    }
    // Without a digit, as in "-.", there is no number; ".5" and "5." both pass.
    if (digits == 0)
        return 0.0;
    // An exponent counts only when a digit follows: "2e3x" reads 2000, while "2e+" stops before
    // the e and reads 2.
    if (at < text.size() && (text[at] == u'e' || text[at] == u'E')) {
        qsizetype exponent = at + 1;
        if (exponent < text.size() && (text[exponent] == u'+' || text[exponent] == u'-'))
            ++exponent;
        if (exponent < text.size() && isDigit(text[exponent])) {
            while (exponent < text.size() && isDigit(text[exponent]))
                ++exponent;
            at = exponent;
        }
    }
    // Only the checked decimal text is converted, so hexadecimal and "inf" forms never apply.
    QStringView number = text.mid(begin, at - begin);
    // std::from_chars accepts a minus sign but no plus.
    if (number.startsWith(u'+'))
        number = number.mid(1);
    char buffer[64];
    // The text holds only ASCII signs, digits, a point and an e by now, so narrowing to char loses
    // nothing.
    if (number.size() < qsizetype(sizeof buffer)) {
        for (qsizetype i = 0; i < number.size(); ++i)
            buffer[i] = char(number[i].unicode());
        double value = 0.0;
        const auto result = std::from_chars(buffer, buffer + number.size(), value);
        if (result.ec == std::errc())
            return value;
    }
    // Long texts, and exponents out of range (which strtod turns into infinity or zero).
    return CNumberFormat::leadingDouble(number.toString());
}

QString operandText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("1e999") : QStringLiteral("-1e999");
    return CNumberFormat::roundTrip(value);
}

int truncated(double value)
{
    // Converting NaN or an out-of-range double to int is undefined behaviour, so these cases are
    // settled before the cast, which turns -2.7 into -2.
    if (std::isnan(value))
        return 0;
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(value);
}

} // namespace ScriptText
