/*
 * Works on AppleDouble data purely in memory: it names the companion path and converts between a
 * resource fork and the big-endian bytes that carry it, leaving file access to the caller.
 * withResourceFork() writes the layout that resourceFork() walks: header, entry table, then the
 * blocks the entries point to. The reader checks each range against the size before using it.
 */
#include "AppleDouble.h"

#include <QFileInfo>
#include <QtEndian>

namespace {

constexpr uint32_t kMagic = 0x00051607;
constexpr uint32_t kVersion = 0x00020000;
constexpr int kHeaderSize = 26;
constexpr int kEntrySize = 12;
constexpr uint32_t kResourceForkEntry = 2;
constexpr uint32_t kFinderInfoEntry = 9;
constexpr int kFinderInfoSize = 32;

void put16(QByteArray& out, uint16_t v)
{
    char b[2];
    qToBigEndian(v, b);
    out.append(b, 2);
}
void put32(QByteArray& out, uint32_t v)
{
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

} // namespace

namespace AppleDouble {

QString companionPath(const QString& file)
{
    const QFileInfo info(file);
    return info.path() + QStringLiteral("/._") + info.fileName();
}

std::optional<QByteArray> resourceFork(const QByteArray& companion, QString* error)
{
    auto refuse = [error](const QString& why) -> std::optional<QByteArray> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const uint64_t size = uint64_t(companion.size());
    const char* b = companion.constData();
    if (size < kHeaderSize || qFromBigEndian<uint32_t>(b) != kMagic)
        return refuse(QStringLiteral("not an AppleDouble file"));
    if (qFromBigEndian<uint32_t>(b + 4) != kVersion)
        return refuse(QStringLiteral("unknown AppleDouble version"));
    const uint64_t count = qFromBigEndian<uint16_t>(b + 24);
    // The 64-bit product of a 16-bit count cannot wrap, and size is at least 26 here, so the
    // subtraction cannot either.
    if (count * kEntrySize > size - kHeaderSize)
        return refuse(QStringLiteral("AppleDouble entry table runs past the file"));
    for (uint64_t i = 0; i < count; ++i) {
        const char* entry = b + kHeaderSize + i * kEntrySize;
        if (qFromBigEndian<uint32_t>(entry) != kResourceForkEntry)
            continue;
        const uint64_t offset = qFromBigEndian<uint32_t>(entry + 4);
        const uint64_t length = qFromBigEndian<uint32_t>(entry + 8);
        // Offset is tested first so that size - offset stays non-negative; adding the two is
        // avoided.
        if (offset > size || length > size - offset)
            return refuse(QStringLiteral("AppleDouble resource fork lies outside the file"));
        return companion.mid(qsizetype(offset), qsizetype(length));
    }
    // A well-formed table without a fork entry is no error: nullopt is kept for malformed bytes.
    return QByteArray();
}

QByteArray withResourceFork(const QByteArray& fork)
{
    QByteArray out;
    put32(out, kMagic);
    put32(out, kVersion);
    out.append(QByteArray(16, '\0'));
    put16(out, 2);
    // 26 + 2 * 12 = 50, so the Finder information fills bytes 50 to 81 and the fork starts at 82.
    const uint32_t finderInfoAt = kHeaderSize + 2 * kEntrySize;
    put32(out, kFinderInfoEntry);
    put32(out, finderInfoAt);
    put32(out, kFinderInfoSize);
    put32(out, kResourceForkEntry);
    put32(out, finderInfoAt + kFinderInfoSize);
    put32(out, uint32_t(fork.size()));
    out.append(QByteArray(kFinderInfoSize, '\0'));
    out.append(fork);
    return out;
}

} // namespace AppleDouble
