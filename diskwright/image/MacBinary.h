#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// MacBinary II, the one-file form of an HFS file that hfsutils' hcopy -m reads and writes: a
// 128-byte header (name, type and creator, Finder flags, dates, the forks' lengths, a CRC), an
// optional secondary header, the data fork and the resource fork, each padded to 128 bytes.
namespace MacBinary {

constexpr int kHeaderSize = 128;
constexpr qint64 kMaxForkBytes = 0xffffffffLL;

// Whether the data fork the MacBinary file holds is byte for byte the file's contents; nothing,
// with the reason in error, when either cannot be read.
std::optional<bool> sameDataFork(const QString& macBinary, const QString& file, QString* error);

// Writes to output the MacBinary file of `macBinary` with file's contents as its data fork and
// modified as its modification date; the resource fork and every other attribute stay as they are.
bool replaceDataFork(const QString& macBinary, const QString& file, const QDateTime& modified,
                     const QString& output, QString* error);

// A time as HFS keeps it: seconds since 1904 on the local clock.
quint32 hfsTime(const QDateTime& time);

// The header's CRC (CRC-16 as XMODEM computes it, over its first 124 bytes).
quint16 crc(const QByteArray& bytes);

} // namespace MacBinary
