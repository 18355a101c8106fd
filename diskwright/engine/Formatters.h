#pragma once

#include <QString>
#include <QVariant>

// The text-field formatters of Diskwright's size and name fields. Windows adapt them to Qt's
// validators; the rules live here so they can be tested without widgets.

// Sizes in megabytes: digits and the user's decimal separator while typing; committed text is read
// and numbers are shown in the user's locale (QLocale()), its decimal separator and no group
// separators.
class IntegerFormatter
{
public:
    static const QString& characters();
    // A number with two decimals in the user's locale, a string unchanged, anything else none (a
    // null string).
    static QString stringForObjectValue(const QVariant& value);
    // Empty text gives an empty string; otherwise the whole text must be one number. A text that
    // begins with "-" is kept as the text itself. False leaves value untouched.
    static bool getObjectValue(QVariant* value, const QString& text);
    // Every character of the text is a digit of characters(), or the locale's decimal separator
    // once; not only the last one typed.
    static bool isPartialStringValid(const QString& text);
    // A size as the user's locale writes it, for messages ("12.5", "12,5").
    static QString example();
    // The float a field's object value stands for (0 for anything unreadable).
    static double floatValue(const QVariant& value);
};

// Image, volume and preset names: "/", "|" and "." are refused anywhere in the name, and a name
// longer than maxLength (when given, in Mac OS Roman bytes, as an HFS volume stores it) is refused.
class NameFormatter
{
public:
    static const QString& refusedCharacters();
    static QString stringForObjectValue(const QVariant& value);
    static bool getObjectValue(QVariant* value, const QString& text, QString* error = nullptr);
    static bool isPartialStringValid(const QString& text, int maxLength = 0);
};
