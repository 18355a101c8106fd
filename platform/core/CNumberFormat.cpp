#include "CNumberFormat.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace CNumberFormat {

namespace {

// glibc prints "-nan" for a NaN with its sign bit set (what 0/0 gives on x86);
// the calculator always shows "nan".
QString nonFinite(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
}

// std::to_chars follows printf in the C locale whatever the process locale is.
QString format(double value, std::chars_format style, int precision)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    if (precision < 0)
        precision = 6; // printf treats a negative precision as omitted
    // Room for "%f" of the largest double: 309 integer digits, sign and point.
    std::string buffer(std::size_t(precision) + 320, '\0');
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, style, precision);
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

} // namespace

QString g(double value, int precision)
{
    return format(value, std::chars_format::general, precision);
}

QString e(double value, int precision)
{
    return format(value, std::chars_format::scientific, precision);
}

QString f(double value, int precision)
{
    return format(value, std::chars_format::fixed, precision);
}

QString roundTrip(double value)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

double leadingDouble(const QString& text)
{
    // strtod alone would follow LC_NUMERIC, which QApplication may have set from the environment.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const QByteArray bytes = text.toUtf8();
    return strtod_l(bytes.constData(), nullptr, cLocale);
}

} // namespace CNumberFormat
