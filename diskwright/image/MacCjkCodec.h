#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Apple's Mac OS Japanese, Chinese Simplified, Chinese Traditional and Korean character sets:
// glibc's SHIFT_JIS, EUC-CN, BIG5 and EUC-KR with Apple's own characters and choices laid over
// them, so a text reads on a Mac as it was written here.
namespace MacCjkCodec {

// Whether the iconv encoding name is one of the four bases.
bool covers(const char* encoding);
// Strict: empty when a character has no bytes (it is put in missing) or bytes no character.
std::optional<QByteArray> encode(const QString& text, const char* encoding, QString* missing = nullptr);
std::optional<QString> decode(const QByteArray& bytes, const char* encoding);

} // namespace MacCjkCodec
