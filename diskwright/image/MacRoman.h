#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Texts to and from Mac OS Roman, in which HFS stores file and volume names and Roman licence
// resources are written, through the suite's one table (MacRomanTable.h).
namespace MacRoman {

// The bytes of a text (composed first, so a decomposed "é" is one byte). Empty when a character
// has no byte; that character (a whole code point) is then put in missing.
std::optional<QByteArray> encode(const QString& text, QString* missing = nullptr);
// Every byte is a character, so decoding never fails.
QString decode(const QByteArray& bytes);

} // namespace MacRoman
