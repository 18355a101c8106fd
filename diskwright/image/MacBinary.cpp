/*
 * Compares or replaces the data fork inside a MacBinary file without unpacking it. Both public
 * operations first run readLayout, which checks the header and works out where each part begins,
 * and then stream the forks in chunks so that large files are not held in memory. Replacing a fork
 * patches three header fields, recomputes the CRC and copies the other parts through to a new
 * output, which is committed only after every part has been written.
 */
#include "MacBinary.h"

#include "AtomicFile.h"
#include "BoundedFile.h"

#include <QFile>
#include <QtEndian>

namespace MacBinary {

namespace {

// Two forks at their largest, the secondary header and a comment.
constexpr qint64 kMaxFileBytes = 2 * (kMaxForkBytes + 1) + (qint64(1) << 24);
constexpr qint64 kChunk = 1 << 20;
// Seconds from the start of 1904 to the start of 1970: 24,107 days of 86,400 seconds.
constexpr qint64 kMacEpochToUnix = 2082844800;

bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

// Rounds up to a whole number of 128-byte blocks: 0 stays 0, 1 and 128 give 128, and 129 gives
// 256.
qint64 padded(qint64 bytes)
{
    return (bytes + kHeaderSize - 1) / kHeaderSize * kHeaderSize;
}

struct Layout
{
    QByteArray header;
    qint64 dataAt = 0;
    qint64 dataLength = 0;
    qint64 afterData = 0; // where the resource fork begins
};

std::optional<Layout> readLayout(QFile& file, QString* error)
{
    const auto refuse = [&](const QString& why) -> std::optional<Layout> {
        fail(error, QStringLiteral("%1: %2").arg(file.fileName(), why));
        return std::nullopt;
    };
    Layout layout;
    layout.header = file.read(kHeaderSize);
    const auto* h = reinterpret_cast<const uchar*>(layout.header.constData());
    // The size is tested first, so the bytes after it are read only from a full header. Bytes 0
    // and 74 must be zero, and byte 1 is the name's length, from 1 to 63.
    if (layout.header.size() != kHeaderSize || h[0] != 0 || h[74] != 0 || h[1] == 0 || h[1] > 63)
        return refuse(QStringLiteral("not a MacBinary file"));
    if (crc(layout.header.left(124)) != qFromBigEndian<quint16>(h + 124))
        return refuse(QStringLiteral("the MacBinary header's CRC does not match"));
    layout.dataLength = qFromBigEndian<quint32>(h + 83);
    const qint64 resourceLength = qFromBigEndian<quint32>(h + 87);
    // The secondary header's length sits at 120; when it is zero the data fork follows the main
    // header directly.
    layout.dataAt = kHeaderSize + padded(qFromBigEndian<quint16>(h + 120));
    layout.afterData = layout.dataAt + padded(layout.dataLength);
    // The sums are 64-bit, so two 32-bit lengths from the file cannot wrap round and slip past
    // this check. The resource fork's own padding is not required to be there.
    if (layout.afterData + resourceLength > file.size())
        return refuse(QStringLiteral("the forks run past the end of the file"));
    return layout;
}

bool readFailed(const QFile& file, QString* error)
{
    return fail(error, QStringLiteral("%1: %2").arg(file.fileName(), file.errorString()));
}

} // namespace

std::optional<bool> sameDataFork(const QString& macBinary, const QString& file, QString* error)
{
    QFile bin(macBinary);
    if (!BoundedFile::open(bin, kMaxFileBytes, error))
        return std::nullopt;
    const std::optional<Layout> layout = readLayout(bin, error);
    if (!layout)
        return std::nullopt;
    QFile data(file);
    if (!BoundedFile::open(data, kMaxForkBytes, error))
        return std::nullopt;
    // Different lengths settle the answer without reading either fork.
    if (data.size() != layout->dataLength)
        return false;
    if (!bin.seek(layout->dataAt)) {
        readFailed(bin, error);
        return std::nullopt;
    }
    for (qint64 left = layout->dataLength; left > 0;) {
        const QByteArray theirs = bin.read(std::min(left, kChunk));
        const QByteArray ours = data.read(theirs.size());
        // A short read is reported as an error, not as a difference, since the sizes were already
        // found equal.
        if (theirs.isEmpty() || ours.size() != theirs.size()) {
            readFailed(theirs.isEmpty() ? bin : data, error);
            return std::nullopt;
        }
        if (ours != theirs)
            return false;
        left -= theirs.size();
    }
    return true;
}

bool replaceDataFork(const QString& macBinary, const QString& file, const QDateTime& modified,
                     const QString& output, QString* error)
{
    QFile bin(macBinary);
    if (!BoundedFile::open(bin, kMaxFileBytes, error))
        return false;
    const std::optional<Layout> layout = readLayout(bin, error);
    if (!layout)
        return false;
    QFile data(file);
    if (!BoundedFile::open(data, kMaxForkBytes, error))
        return false;
    const qint64 dataLength = data.size();

    QByteArray header = layout->header;
    qToBigEndian<quint32>(quint32(dataLength), header.data() + 83);
    qToBigEndian<quint32>(hfsTime(modified), header.data() + 95);
    // Has to come after the length and the date are set, because the CRC covers both.
    qToBigEndian<quint16>(crc(header.left(124)), header.data() + 124);

    AtomicFile out(output);
    const auto writeFailed = [&] { return fail(error, out.errorString()); };
    if (!out.open() || !out.write(header))
        return writeFailed();
    // The secondary header, the data fork, then the resource fork and what follows it as they were.
    const auto copy = [&](QFile& from, qint64 length) {
        for (qint64 left = length; left > 0;) {
            const QByteArray chunk = from.read(std::min(left, kChunk));
            if (chunk.isEmpty())
                return from.atEnd() ? fail(error, QStringLiteral("%1 changed while it was read").arg(from.fileName())) : readFailed(from, error);
            if (!out.write(chunk))
                return writeFailed();
            left -= chunk.size();
        }
        return true;
    };
    // readLayout read just the header, so bin still stands at byte 128 and this first copy takes
    // the secondary header with its padding. Seeking in bin before this line would break that.
    if (!copy(bin, layout->dataAt - kHeaderSize) || !copy(data, dataLength))
        return false;
    // One more readable byte means the file grew after its size went into the header, and the
    // length written there would be wrong.
    if (!data.atEnd() && !data.read(1).isEmpty())
        return fail(error, QStringLiteral("%1 changed while it was read").arg(file));
    // Fills the last block with zeros: a fork of 300 bytes takes 84 more to reach 384.
    if (!out.write(QByteArray(padded(dataLength) - dataLength, '\0')))
        return writeFailed();
    // The old data fork is skipped by its old padded length, which may differ from the new one.
    if (!bin.seek(layout->afterData))
        return readFailed(bin, error);
    if (!copy(bin, bin.size() - layout->afterData))
        return false;
    return out.commit() || writeFailed();
}

// The UTC offset is added because HFS stores the local clock reading: Unix time 0 at UTC+1 becomes
// 2082844800 + 3600 = 2082848400.
quint32 hfsTime(const QDateTime& time)
{
    const QDateTime local = time.toLocalTime();
    return quint32(local.toSecsSinceEpoch() + local.offsetFromUtc() + kMacEpochToUnix);
}

// Starts from 0 and feeds the highest bit first. The single byte 1 becomes 0x0100, reaches 0x8000
// after seven shifts, and the eighth gives 0x1021.
quint16 crc(const QByteArray& bytes)
{
    quint16 value = 0;
    for (const char byte : bytes) {
        value ^= quint16(uchar(byte)) << 8;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 0x8000) ? quint16((value << 1) ^ 0x1021) : quint16(value << 1);
    }
    return value;
}

} // namespace MacBinary
