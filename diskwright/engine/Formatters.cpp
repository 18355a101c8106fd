#include "Formatters.h"

#include "MacRoman.h"

#include <QLocale>

namespace {

// The user's locale, writing and reading no group separators: with a comma for decimals "1.250"
// is not 1250, and with a full stop "12,5" is not 125.
QLocale userLocale()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

} // namespace

const QString& IntegerFormatter::characters()
{
    static const QString set = QStringLiteral("1234567890.,");
    return set;
}

QString IntegerFormatter::stringForObjectValue(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return userLocale().toString(double(float(value.toDouble())), 'f', 2);
    case QMetaType::QString:
        return value.toString();
    default:
        return QString();
    }
}

bool IntegerFormatter::getObjectValue(QVariant* value, const QString& text)
{
    if (text.isEmpty()) {
        *value = QString();
        return true;
    }
    bool ok = false;
    const float number = userLocale().toFloat(text, &ok);
    if (!ok)
        return false;
    if (text.startsWith(QLatin1Char('-')) && text.size() > 1)
        *value = text;
    else
        *value = double(number);
    return true;
}

bool IntegerFormatter::isPartialStringValid(const QString& text)
{
    // Only the locale's own decimal separator, once: the other mark would be read as a group
    // separator (12.5 as 125 in German) or not at all.
    const QString decimal = userLocale().decimalPoint();
    int separators = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isDigit() && characters().contains(text.at(i)))
            continue;
        if (!text.mid(i).startsWith(decimal) || ++separators > 1)
            return false;
        i += decimal.size() - 1;
    }
    return true;
}

QString IntegerFormatter::example()
{
    return userLocale().toString(12.5, 'f', 1);
}

double IntegerFormatter::floatValue(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::QString) {
        bool ok = false;
        const double number = userLocale().toDouble(value.toString(), &ok);
        return ok ? number : 0.0;
    }
    return value.toDouble();
}

const QString& NameFormatter::refusedCharacters()
{
    static const QString set = QStringLiteral("/|.");
    return set;
}

QString NameFormatter::stringForObjectValue(const QVariant& value)
{
    return value.metaType().id() == QMetaType::QString ? value.toString() : QString();
}

bool NameFormatter::getObjectValue(QVariant* value, const QString& text, QString* error)
{
    if (!value) {
        if (error)
            *error = QStringLiteral("Couldn't convert to string");
        return false;
    }
    *value = text;
    if (error)
        error->clear();
    return true;
}

bool NameFormatter::isPartialStringValid(const QString& text, int maxLength)
{
    // The limit is the volume's, counted in the Mac OS Roman bytes HFS stores; a character that
    // set lacks counts one here and is named when the name is used.
    const std::optional<QByteArray> stored = MacRoman::encode(text);
    if (maxLength > 0 && (stored ? stored->size() : text.toUcs4().size()) > maxLength)
        return false;
    for (const QChar c : text)
        if (refusedCharacters().contains(c) || c == QChar(0))
            return false;
    return true;
}
