/*
 * Encoding composes the text, passes ASCII through and finds other characters in a reverse hash
 * built from MacRomanTable::kHigh, while decoding asks MacRomanTable for the character of each
 * byte.
 */
#include "MacRoman.h"

#include "MacRomanTable.h"

#include <QHash>

namespace MacRoman {

namespace {

const QHash<char16_t, char>& highBytes()
{
    static const QHash<char16_t, char> table = [] {
        QHash<char16_t, char> bytes;
        // Index i stands for byte 0x80 + i, so kHigh[0] maps back to 0x80 and kHigh[127] to 0xFF.
        for (int i = 0; i < 128; ++i)
            bytes.insert(MacRomanTable::kHigh[i], char(0x80 + i));
        return bytes;
    }();
    return table;
}

} // namespace

std::optional<QByteArray> encode(const QString& text, QString* missing)
{
    const QString composed = text.normalized(QString::NormalizationForm_C);
    QByteArray bytes;
    bytes.reserve(composed.size());
    for (qsizetype i = 0; i < composed.size(); ++i) {
        const QChar c = composed.at(i);
        if (c.unicode() < 0x80) {
            bytes.append(char(c.unicode()));
            continue;
        }
        const auto found = highBytes().constFind(c.unicode());
        if (found != highBytes().constEnd()) {
            bytes.append(*found);
            continue;
        }
        if (missing) {
            // A character beyond the BMP takes two UTF-16 units, so both are reported together; an
            // unpaired surrogate is reported by itself.
            const bool pair = c.isHighSurrogate() && i + 1 < composed.size() && composed.at(i + 1).isLowSurrogate();
            *missing = composed.mid(i, pair ? 2 : 1);
        }
        return std::nullopt;
    }
    return bytes;
}

QString decode(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char b : bytes)
        text.append(QChar(MacRomanTable::toUnicode(static_cast<unsigned char>(b))));
    return text;
}

} // namespace MacRoman
