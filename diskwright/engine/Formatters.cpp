#include "Formatters.h"

#include <QLocale>

namespace {

// The C locale, reading no group separators: "12,5" is not a number, nor 125.
const QLocale& cLocale()
{
    static const QLocale locale = [] {
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
        return c;
    }();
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
        return QString::asprintf("%.2f", float(value.toDouble()));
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
    const float number = cLocale().toFloat(text, &ok);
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
    for (const QChar c : text)
        if (!characters().contains(c))
            return false;
    return true;
}

double IntegerFormatter::floatValue(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::QString) {
        bool ok = false;
        const double number = cLocale().toDouble(value.toString(), &ok);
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
    if (maxLength > 0 && text.toUtf8().size() > maxLength)
        return false;
    for (const QChar c : text)
        if (refusedCharacters().contains(c) || c == QChar(0))
            return false;
    return true;
}
