#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <QVector>

#include <cstdint>
#include <functional>

class QIODevice;

// Apple's UDIF disk-image layout: the data fork (the image's sectors in chunks, raw or zlib
// compressed), then an XML property list whose "blkx" entries each carry a "mish" block table,
// then the 512-byte "koly" trailer. Everything in the trailer and the tables is big-endian.
namespace Udif {

constexpr int kSectorSize = 512;
constexpr int kTrailerSize = 512;
constexpr int kMishHeaderSize = 204;
constexpr int kChunkEntrySize = 40;

enum ChunkType : uint32_t {
    ZeroFill = 0x00000000,
    Raw = 0x00000001,
    Ignore = 0x00000002,
    Adc = 0x80000004,
    Zlib = 0x80000005,
    Bzip2 = 0x80000006,
    Lzfse = 0x80000007,
    Comment = 0x7ffffffe,
    Terminator = 0xffffffff,
};

struct Chunk
{
    uint32_t type = 0;
    uint64_t sector = 0;        // relative to the partition's first sector
    uint64_t sectorCount = 0;
    uint64_t offset = 0;        // in the file
    uint64_t length = 0;
};

struct Partition
{
    QString name;
    uint64_t firstSector = 0;
    uint64_t sectorCount = 0;
    uint32_t checksumType = 0;
    // CRC-32 of the partition's expanded bytes, when the type is 2. Writers differ on whether
    // Ignore runs count as zeros or are left out; a reader accepts either.
    uint32_t checksum = 0;
    QVector<Chunk> chunks;
};

struct WriteOptions
{
    bool compress = true;       // zlib chunks; otherwise raw chunks
    int level = 1;
    int threads = 0;            // 0: as many as the machine has, at most 4
};

// Writes size bytes read from in as a UDIF image to out. On failure returns false with a message.
bool write(QIODevice& in, qint64 size, QIODevice& out, const WriteOptions& options, QString* error);

// True when the device ends in a koly trailer (no further checks).
bool looksLikeUdif(QIODevice& device);

// The largest image the reader expands (its declared sector count times the sector size): well
// above the 2 GiB HFS volumes the suite makes, far below what a hostile table can claim.
constexpr qint64 kMaxMediaBytes = qint64(8) << 30;

// Told the expanded bytes done of the total after every chunk; false stops the work.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// Reads a UDIF image from any bytes: every count, offset and length is bounded before use and the
// first fault stops the reader with a message.
class Reader
{
public:
    bool load(QIODevice& device, QString* error);

    uint64_t sectorCount() const { return m_sectorCount; }
    qint64 mediaSize() const { return qint64(m_sectorCount) * kSectorSize; }
    const QVector<Partition>& partitions() const { return m_partitions; }
    // The property list's "resource-fork" dictionary: "blkx" and any other resources the image
    // carries (a licence agreement, for one).
    QVariantMap resourceFork() const { return m_root.value(QStringLiteral("resource-fork")).toMap(); }

    // Checks the data fork's checksum, every partition's checksum and the master checksum.
    bool verify(QString* error);
    // Writes the expanded image (mediaSize() bytes) to out, leaving zero runs as holes.
    bool expand(QIODevice& out, QString* error);
    // Heard by verify and expand; a stop ends them with the message "cancelled".
    void setProgress(Progress progress) { m_progress = std::move(progress); }

private:
    // Calls sink for every run of expanded bytes in order; data is nullptr for a run of zeros,
    // type is the chunk's.
    using RunSink = std::function<bool(const char* data, qint64 length, uint32_t type)>;
    bool forEachRun(const Partition& partition, const RunSink& sink, QString* error);
    bool report(qint64 done, qint64 total, QString* error);

    QIODevice* m_device = nullptr;
    qint64 m_fileSize = 0;
    uint64_t m_dataForkOffset = 0;
    uint64_t m_dataForkLength = 0;
    uint32_t m_dataChecksumType = 0;
    uint32_t m_dataChecksum = 0;
    uint32_t m_masterChecksumType = 0;
    uint32_t m_masterChecksum = 0;
    uint64_t m_sectorCount = 0;
    QVector<Partition> m_partitions;
    QVariantMap m_root;
    uint64_t m_xmlOffset = 0;
    Progress m_progress;
    qint64 m_doneBytes = 0;
    qint64 m_totalBytes = 0;
    friend bool replaceResourceFork(const QString&, const QVariantMap&, QString*);
};

// Rewrites the image at path with a new "resource-fork" dictionary (its "blkx" is kept whatever
// the given one holds), through the atomic-write helper: the sectors are copied unchanged.
bool replaceResourceFork(const QString& path, const QVariantMap& fork, QString* error);

} // namespace Udif
