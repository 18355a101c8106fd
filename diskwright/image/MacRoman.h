#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The Mac OS Roman character set, in which HFS stores file and volume names: ASCII below 0x80 and
// Apple's table above it (the current table, with the euro sign at 0xDB).
namespace MacRoman {

// The bytes of a text (composed first, so a decomposed "é" is one byte). Empty when a character
// has no byte; that character (a whole code point) is then put in missing.
std::optional<QByteArray> encode(const QString& text, QString* missing = nullptr);
// Every byte is a character, so decoding never fails.
QString decode(const QByteArray& bytes);

} // namespace MacRoman
