#include "RtfWriter.h"

#include "AtomicFile.h"

namespace RtfWriter {

QByteArray fromPlainText(const QString& text)
{
    // A fixed-pitch font keeps the tape's columns lined up in other readers.
    QByteArray rtf("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fmodern Courier;}}\n\\f0\\fs24 ");
    rtf.reserve(rtf.size() + text.size() + text.size() / 4 + 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        switch (unit) {
        case u'\r':
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            [[fallthrough]];
        case u'\n':
            rtf += "\\par\n";
            break;
        case u'\t':
            rtf += "\\tab ";
            break;
        case u'\\':
        case u'{':
        case u'}':
            rtf += '\\';
            rtf += char(unit);
            break;
        default:
            if (unit >= 0x20 && unit < 0x80) {
                rtf += char(unit);
            } else {
                // RTF numbers are signed 16-bit; "?" is what readers without \u show instead.
                rtf += "\\u";
                rtf += QByteArray::number(int(qint16(unit)));
                rtf += '?';
            }
        }
    }
    rtf += "}\n";
    return rtf;
}

bool writePlainText(const QString& text, const QString& path, QString* error)
{
    return AtomicFile::writeFile(path, fromPlainText(text), error);
}

} // namespace RtfWriter
