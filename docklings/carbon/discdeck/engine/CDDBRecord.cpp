/*
 * Picks single values out of the raw text of a CDDB record by scanning it line by line; the album
 * and track lookups build a key and leave the scan to field.
 */
#include "CDDBRecord.h"

namespace CDDBRecord {

QString field(const QString& record, const QString& key)
{
    qsizetype lineStart = 0;
    while (lineStart < record.size()) {
        qsizetype lineEnd = record.indexOf(u'\n', lineStart);
        if (lineEnd < 0)
            lineEnd = record.size();
        const QStringView line = QStringView(record).mid(lineStart, lineEnd - lineStart);
        const qsizetype at = line.indexOf(key);
        // The "=" that ends the callers' keys keeps track 1 from matching "TTITLE10=". A key with
        // nothing after it gives an empty string, not a null one.
        if (at >= 0) {
            QStringView value = line.mid(at + key.size());
            while (value.endsWith(u'\r'))
                value.chop(1);
            return value.toString();
        }
        lineStart = lineEnd + 1;
    }
    return QString();
}

QString albumName(const QString& record)
{
    return field(record, QStringLiteral("DTITLE="));
}

QString trackName(const QString& record, int trackIndex)
{
    return field(record, QStringLiteral("TTITLE%1=").arg(trackIndex));
}

} // namespace CDDBRecord
