/*
 * describe() walks a QVariant depth first and returns one string in which a prefix tells the kind
 * of each value. Maps and lists recurse into describe(), while map keys and strings go through
 * units(), which writes hex instead of characters. Equal text therefore means equal kind and
 * content for the kinds the switch lists; for other kinds just the type name is compared.
 */
#pragma once

// A property-list value spelt out exactly (each kind, null or empty, every bit of a real, every
// UTF-16 unit of a text), so that two readers' results compare as text and a difference shows
// where it is.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <cstring>

namespace PropertyListTrees {

inline QString units(const QString& text)
{
    // Takes the bytes in the machine's own order, so "A" becomes "4100" on a little-endian
    // machine. Compare such texts within one run and don't store them.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2).toHex())
           + (text.isNull() ? QStringLiteral("(null)") : QString());
}

inline QString describe(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        QString out = QStringLiteral("{");
        const QVariantMap map = value.toMap();
        // QVariantMap iterates in key order, so insertion order doesn't reach the text.
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            out += units(it.key()) + QLatin1Char('=') + describe(it.value()) + QLatin1Char(';');
        return out + QLatin1Char('}');
    }
    case QMetaType::QVariantList: {
        QString out = QStringLiteral("[");
        for (const QVariant& item : value.toList())
            out += describe(item) + QLatin1Char(',');
        return out + QLatin1Char(']');
    }
    case QMetaType::QString:
        return QStringLiteral("s:") + units(value.toString());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return QStringLiteral("b:") + QString::fromLatin1(bytes.toHex()) + (bytes.isNull() ? QStringLiteral("(null)") : QString());
    }
    case QMetaType::LongLong:
        return QStringLiteral("i:") + QString::number(value.toLongLong());
    case QMetaType::Double: {
        const double number = value.toDouble();
        quint64 bits = 0;
        // Copying the bits keeps apart what == would not: 0.0 gives "0" and -0.0 gives
        // "8000000000000000". A NaN also gets a text that can be compared.
        std::memcpy(&bits, &number, sizeof bits);
        return QStringLiteral("r:") + QString::number(bits, 16);
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        return QStringLiteral("d:") + QString::number(date.toMSecsSinceEpoch()) + QLatin1Char('/')
               + QString::number(int(date.timeSpec()));
    }
    // A 32-bit int lands here as "?int", so it differs from the "i:" of a 64-bit one.
    default:
        return QStringLiteral("?") + QString::fromLatin1(value.typeName());
    }
}

} // namespace PropertyListTrees
