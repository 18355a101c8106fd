#pragma once

#include <QString>
#include <QStringView>

// How scripts read numbers out of text: always decimal, whatever the number mode or locale.
namespace ScriptText {

// White space, an optional sign and decimal digits from position `from`; 0 without digits.
// Values beyond the int range take the nearest bound.
int leadingInteger(QStringView text, qsizetype from = 0);

// Like leadingInteger, with one optional decimal point and an optional exponent;
// 0 when the text does not begin with such a number ("inf", "0x10" and "FF" read 0, 0 and 0).
double leadingNumber(QStringView text);

// A value as a statement operand that reads back as the same double: the shortest decimal for a
// finite value, "1e999" and "-1e999" (beyond the double range, so read as infinities) and "nan".
QString operandText(double value);

// Truncation toward zero that saturates at the int range; NaN gives 0.
int truncated(double value);

} // namespace ScriptText
