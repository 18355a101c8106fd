/*
 * Turns a four-character code into text and back; the round trip returns the same code only when
 * all four bytes are printable ASCII, since others become '?'.
 */
#include "CarbonTypes.h"

namespace carbon {

QString fourCCText(FourCC code)
{
    QString text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((code >> shift) & 0xFF);
        text.append(c >= 0x20 && c < 0x7F ? QLatin1Char(c) : QLatin1Char('?'));
    }
    return text;
}

FourCC fourCCFromText(const QString& text)
{
    const QByteArray bytes = text.toLatin1().left(4);
    FourCC code = 0;
    for (int i = 0; i < 4; ++i)
        code = (code << 8) | (i < bytes.size() ? uint8_t(bytes.at(i)) : 0);
    return code;
}

} // namespace carbon
