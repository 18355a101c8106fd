#pragma once

#include <QString>

// The fields the CD player reads from a CDDB record: the text after the key on the first line
// that holds it, without the line end. A record is only ever shown.
namespace CDDBRecord {

// "DTITLE=": the disc's "artist / title" as it stands. Null when the record has none.
QString albumName(const QString& record);
// "TTITLE<n>=", tracks counted from 0. Null when the record has none.
QString trackName(const QString& record, int trackIndex);
QString field(const QString& record, const QString& key);

} // namespace CDDBRecord
