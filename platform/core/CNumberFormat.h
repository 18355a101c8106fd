#pragma once

#include <QString>

// Number text in the C library's formats, independent of the user's locale.
namespace CNumberFormat {

QString g(double value, int precision = 6);   // as "%.<precision>g"
QString e(double value, int precision = 6);   // as "%.<precision>e"
QString f(double value, int precision = 6);   // as "%.<precision>f"

// Shortest decimal text that reads back as exactly the same double.
QString roundTrip(double value);

// Reads the leading decimal number of a text as strtod does under the C locale
// (white space skipped, optional sign, point, exponent, "inf", "nan");
// a text that does not begin with a number reads as 0.
double leadingDouble(const QString& text);

} // namespace CNumberFormat
