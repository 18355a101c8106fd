/*
 * Writes, reads, checks and edits UDIF images. write() turns a stream of sectors into stored
 * chunks, then adds the block table as a property list and a trailer that points back at both.
 * Reader::load() goes the other way, from trailer to property list to chunk tables, and bounds
 * them so that verify() and expand() can walk the chunks through forEachRun() without checking
 * ranges again; both therefore need a load() that returned true. replaceResourceFork() uses a
 * Reader to find the property list and swaps it, keeping the bytes before it.
 */
#include "Udif.h"

#include "AtomicFileDevice.h"
#include "BoundedFile.h"
#include "PropertyList.h"

#include <QFile>

#include <QIODevice>
#include <QUuid>
#include <QVariantMap>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <limits>
#include <thread>
#include <zlib.h>

namespace Udif {

namespace {

constexpr uint32_t kKoly = 0x6b6f6c79;        // "koly"
constexpr uint32_t kMish = 0x6d697368;        // "mish"
// The checksum type that write() stores and verify() compares; a field of another type is passed
// over.
constexpr uint32_t kCrc32 = 2;
constexpr uint64_t kChunkSectors = 2048;      // 1 MiB of expanded bytes a chunk
constexpr uint64_t kMaxChunkSectors = 65536;  // 32 MiB: larger chunks are refused on read
constexpr qint64 kMaxXml = 64 * 1024 * 1024;
constexpr int kMaxPartitions = 1024;
// 8 GiB in 512-byte sectors is 16777216. Counts under this cap can be multiplied by kSectorSize
// without leaving qint64.
constexpr uint64_t kMaxSectors = uint64_t(kMaxMediaBytes) / kSectorSize;
const QString kPartitionName = QStringLiteral("whole disk (Apple_HFS : 0)");

// These work on unaligned addresses, which the layout needs: the trailer's 64-bit sector count
// sits at byte 492.
void put32(char* p, uint32_t v) { qToBigEndian(v, p); }
void put64(char* p, uint64_t v) { qToBigEndian(v, p); }
uint32_t get32(const char* p) { return qFromBigEndian<uint32_t>(p); }
uint64_t get64(const char* p) { return qFromBigEndian<uint64_t>(p); }

// Continues a running CRC-32, with 0 as the start value. zlib takes the length as a uInt, so
// longer data is fed in parts of at most 1 GiB.
uint32_t crcUpdate(uint32_t crc, const char* data, qint64 length)
{
    while (length > 0) {
        const uInt part = uInt(std::min<qint64>(length, 1 << 30));
        crc = uint32_t(crc32(crc, reinterpret_cast<const Bytef*>(data), part));
        data += part;
        length -= part;
    }
    return crc;
}

// Long zero runs are joined by doubling a megabyte's checksum, so a sparse image of gigabytes
// verifies in no time.
uint32_t crcZeros(uint32_t crc, qint64 length)
{
    constexpr qint64 kBlock = 1 << 20;
    static const QByteArray zeros(kBlock, '\0');
    static const uint32_t blockCrc = crcUpdate(0, zeros.constData(), kBlock);
    uint32_t power = blockCrc;
    qint64 powerLength = kBlock;
    // Each bit of the block count adds a run of that power of two. For 5 MiB + 3 bytes the count
    // is 5 (binary 101): 1 MiB is joined, 2 MiB skipped, 4 MiB joined, and the last 3 bytes are
    // summed directly below.
    for (qint64 blocks = length / kBlock; blocks > 0; blocks >>= 1) {
        if (blocks & 1)
            crc = uint32_t(crc32_combine(crc, power, z_off_t(powerLength)));
        power = uint32_t(crc32_combine(power, power, z_off_t(powerLength)));
        powerLength *= 2;
    }
    return crcUpdate(crc, zeros.constData(), length % kBlock);
}

// Returns false whatever happens, so a caller can set the message and leave in one statement; a
// null error drops the message.
bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

bool allZero(const char* data, qint64 length)
{
    for (qint64 i = 0; i < length; ++i)
        if (data[i])
            return false;
    return true;
}

struct EncodedChunk
{
    uint32_t type = Raw;
    QByteArray bytes;
};

// Picks the stored form of one chunk: a zero run without bytes, zlib data, or the plain bytes. It
// touches no shared state, since write() calls it from several threads at once.
EncodedChunk encode(const char* data, qint64 length, const WriteOptions& options)
{
    EncodedChunk chunk;
    // Zero runs are type 0, inside the partition checksum: readers that leave Ignore runs out
    // of the checksum and readers that count them as zeros then agree.
    if (allZero(data, length) && options.compress) {
        chunk.type = ZeroFill;
        return chunk;
    }
    if (options.compress) {
        uLongf bound = compressBound(uLong(length));
        chunk.bytes.resize(qsizetype(bound));
        // Compressed data is kept when it is strictly shorter than the input. If zlib fails or
        // gains nothing the chunk falls through to Raw, whose stored length equals its expanded
        // length, as load() demands.
        if (compress2(reinterpret_cast<Bytef*>(chunk.bytes.data()), &bound,
                      reinterpret_cast<const Bytef*>(data), uLong(length), options.level) == Z_OK
            && qint64(bound) < length) {
            chunk.bytes.resize(qsizetype(bound));
            chunk.type = Zlib;
            return chunk;
        }
    }
    chunk.type = Raw;
    chunk.bytes = QByteArray(data, qsizetype(length));
    return chunk;
}

// Lays out a 136-byte checksum field: type, size in bits (32), value, then zeros. The block table
// holds one and the trailer two, and load() reads the value back at byte 8 of each.
QByteArray checksumField(uint32_t crc)
{
    QByteArray field(136, '\0');
    put32(field.data(), kCrc32);
    put32(field.data() + 4, 32);
    put32(field.data() + 8, crc);
    return field;
}

} // namespace

// Both devices are used front to back without seeking. The offsets stored count from the first
// byte written here, so out must be positioned at its start. A failure can leave a partial image
// in out.
bool write(QIODevice& in, qint64 size, QIODevice& out, const WriteOptions& options, QString* error)
{
    // Rounds up to whole sectors: 1000 bytes become (1000 + 511) / 512 = 2 sectors, and the
    // missing 24 bytes are filled with zeros below.
    const uint64_t sectors = uint64_t((size + kSectorSize - 1) / kSectorSize);
    int threads = options.threads;
    if (threads <= 0)
        threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    // Chunks are read a batch at a time; workers checksum and compress them in any order and the
    // checksums are joined in sector order.
    const int batchChunks = threads * 4;

    QVector<Chunk> chunks;
    uint32_t partitionCrc = 0;
    uint32_t dataCrc = 0;
    uint64_t written = 0;
    uint64_t sector = 0;

    // The slots live outside the loop so their buffers can be reused; slot i of all four vectors
    // belongs to the same chunk of the current batch.
    QVector<QByteArray> inputs(batchChunks);
    QVector<EncodedChunk> encoded(batchChunks);
    QVector<uint32_t> inputCrcs(batchChunks);
    QVector<uint32_t> outputCrcs(batchChunks);
    while (sector < sectors) {
        int batch = 0;
        for (; batch < batchChunks && sector < sectors; ++batch) {
            // The last chunk may be shorter: 5000 sectors make chunks of 2048, 2048 and 904.
            const uint64_t count = std::min(kChunkSectors, sectors - sector);
            QByteArray& buffer = inputs[batch];
            buffer.resize(qsizetype(count * kSectorSize));
            const qint64 want = std::min<qint64>(qint64(count) * kSectorSize, size - qint64(sector) * kSectorSize);
            qint64 got = 0;
            // A device may return fewer bytes than asked, so reading goes on until the chunk is
            // full. An end of input before size bytes counts as a failure.
            while (got < want) {
                const qint64 n = in.read(buffer.data() + got, want - got);
                if (n <= 0)
                    return fail(error, QStringLiteral("could not read the image: %1").arg(in.errorString()));
                got += n;
            }
            // A reused buffer still holds bytes of an earlier batch, so the tail past the input's
            // end must be cleared or they would land in the image.
            std::fill(buffer.begin() + got, buffer.end(), '\0');
            Chunk chunk;
            chunk.sector = sector;
            chunk.sectorCount = count;
            chunks.append(chunk);
            sector += count;
        }
        // Fetching and raising the counter is one atomic step, so each index goes to exactly one
        // thread and the threads write to separate slots without a lock.
        std::atomic<int> next{0};
        auto work = [&] {
            for (int i = next++; i < batch; i = next++) {
                const QByteArray& input = inputs[i];
                inputCrcs[i] = crcUpdate(0, input.constData(), input.size());
                encoded[i] = encode(input.constData(), input.size(), options);
                outputCrcs[i] = crcUpdate(0, encoded[i].bytes.constData(), encoded[i].bytes.size());
            }
        };
        std::vector<std::thread> workers;
        // Counting starts at 1 because the calling thread runs work() too; a batch of one chunk
        // starts no extra thread.
        for (int t = 1; t < std::min(threads, batch); ++t)
            workers.emplace_back(work);
        work();
        // The results may be read, and the slots refilled, only after every worker has ended.
        for (std::thread& worker : workers)
            worker.join();
        for (int i = 0; i < batch; ++i) {
            // The batch's chunks are the last ones appended: with 42 chunks and a batch of 10, i =
            // 0 is chunk 32.
            Chunk& chunk = chunks[chunks.size() - batch + i];
            // Joining needs the length of the second part. The partition checksum covers expanded
            // bytes and so uses the input's size, while the data fork checksum below covers stored
            // bytes and uses the encoded size.
            partitionCrc = uint32_t(crc32_combine(partitionCrc, inputCrcs[i], z_off_t(inputs[i].size())));
            chunk.type = encoded[i].type;
            chunk.offset = written;
            chunk.length = uint64_t(encoded[i].bytes.size());
            // A zero run stores nothing: it keeps the current offset with length 0 and leaves the
            // data fork checksum as it was.
            if (!encoded[i].bytes.isEmpty()) {
                if (out.write(encoded[i].bytes) != encoded[i].bytes.size())
                    return fail(error, QStringLiteral("could not write the image: %1").arg(out.errorString()));
                dataCrc = uint32_t(crc32_combine(dataCrc, outputCrcs[i], z_off_t(encoded[i].bytes.size())));
                written += chunk.length;
            }
        }
    }

    // The block table of the one partition, closed by a terminator entry.
    QByteArray mish(kMishHeaderSize + kChunkEntrySize * (chunks.size() + 1), '\0');
    // The table is a 204-byte header and 40 bytes an entry, terminator included, so three chunks
    // take 204 + 4 * 40 = 364 bytes. Fields not set below stay zero.
    char* p = mish.data();
    put32(p, kMish);
    put32(p + 4, 1);
    put64(p + 8, 0);
    put64(p + 16, sectors);
    put64(p + 24, 0);
    put32(p + 32, uint32_t(kChunkSectors + 8));
    put32(p + 36, 0);
    // The field fills bytes 64 to 199, right up to the entry count at 200.
    memcpy(p + 64, checksumField(partitionCrc).constData(), 136);
    put32(p + 200, uint32_t(chunks.size() + 1));
    char* e = p + kMishHeaderSize;
    for (const Chunk& chunk : chunks) {
        put32(e, chunk.type);
        put64(e + 8, chunk.sector);
        put64(e + 16, chunk.sectorCount);
        put64(e + 24, chunk.offset);
        put64(e + 32, chunk.length);
        e += kChunkEntrySize;
    }
    // The terminator carries the end positions, one past the last sector and the last stored byte;
    // its sector count and length stay zero.
    put32(e, Terminator);
    put64(e + 8, sectors);
    put64(e + 24, written);

    QVariantMap blkx;
    blkx.insert(QStringLiteral("Attributes"), QStringLiteral("0x0050"));
    blkx.insert(QStringLiteral("CFName"), kPartitionName);
    blkx.insert(QStringLiteral("Data"), mish);
    blkx.insert(QStringLiteral("ID"), QStringLiteral("-1"));
    blkx.insert(QStringLiteral("Name"), kPartitionName);
    QVariantMap fork;
    fork.insert(QStringLiteral("blkx"), QVariantList{blkx});
    QVariantMap root;
    root.insert(QStringLiteral("resource-fork"), fork);
    QString plistError;
    const std::optional<QByteArray> xml = PropertyList::toXml(root, &plistError);
    if (!xml)
        return fail(error, plistError);
    // The list follows the data directly, which is why the trailer can give the data's length as
    // the list's offset.
    if (out.write(*xml) != xml->size())
        return fail(error, QStringLiteral("could not write the image: %1").arg(out.errorString()));

    // The master checksum covers the partitions' checksums, each as its four big-endian bytes.
    char crcBytes[4];
    put32(crcBytes, partitionCrc);
    const uint32_t masterCrc = crcUpdate(0, crcBytes, 4);

    // Built last, since it needs the final data length, the size of the property list and the
    // checksums of both data and partition.
    QByteArray koly(kTrailerSize, '\0');
    char* k = koly.data();
    put32(k, kKoly);
    put32(k + 4, 4);
    put32(k + 8, kTrailerSize);
    put32(k + 12, 1);
    put64(k + 16, 0);
    put64(k + 24, 0);
    put64(k + 32, written);
    put64(k + 40, 0);
    put64(k + 48, 0);
    put32(k + 56, 1);
    put32(k + 60, 1);
    const QByteArray uuid = QUuid::createUuid().toRfc4122();
    memcpy(k + 64, uuid.constData(), 16);
    memcpy(k + 80, checksumField(dataCrc).constData(), 136);
    put64(k + 216, written);
    put64(k + 224, uint64_t(xml->size()));
    memcpy(k + 352, checksumField(masterCrc).constData(), 136);
    put32(k + 488, 1);
    put64(k + 492, sectors);
    if (out.write(koly) != koly.size())
        return fail(error, QStringLiteral("could not write the image: %1").arg(out.errorString()));
    return true;
}

// Moves the device's position; a caller that reads on must seek first.
bool looksLikeUdif(QIODevice& device)
{
    const qint64 size = device.size();
    if (size < kTrailerSize || !device.seek(size - kTrailerSize))
        return false;
    const QByteArray magic = device.read(4);
    return magic.size() == 4 && get32(magic.constData()) == kKoly;
}

// Keeps a pointer to the device without owning it, so the device must stay open and alive for
// verify() and expand(). Fields are filled as parsing goes on, so after a failure the reader holds
// partial data and must not be used.
bool Reader::load(QIODevice& device, QString* error)
{
    m_device = &device;
    m_partitions.clear();
    m_fileSize = device.size();
    if (m_fileSize < kTrailerSize || !device.seek(m_fileSize - kTrailerSize))
        return fail(error, QStringLiteral("not a UDIF image: too short"));
    const QByteArray koly = device.read(kTrailerSize);
    if (koly.size() != kTrailerSize)
        return fail(error, QStringLiteral("could not read the trailer"));
    const char* k = koly.constData();
    if (get32(k) != kKoly)
        return fail(error, QStringLiteral("not a UDIF image: no koly trailer"));
    if (get32(k + 8) != kTrailerSize)
        return fail(error, QStringLiteral("unknown trailer size"));
    // Data, property list and chunks must end before the trailer, so the bound is the file size
    // less 512.
    const uint64_t limit = uint64_t(m_fileSize - kTrailerSize);
    // Compares by subtraction because offset + length could wrap round 64 bits and seem small; the
    // first test keeps the subtraction from going below zero.
    auto within = [limit](uint64_t offset, uint64_t length) { return offset <= limit && length <= limit - offset; };
    m_dataForkOffset = get64(k + 24);
    m_dataForkLength = get64(k + 32);
    if (!within(m_dataForkOffset, m_dataForkLength))
        return fail(error, QStringLiteral("data fork lies outside the file"));
    if (get64(k + 48) != 0)
        return fail(error, QStringLiteral("images with a resource fork are not read"));
    m_dataChecksumType = get32(k + 80);
    m_dataChecksum = get32(k + 88);
    const uint64_t xmlOffset = get64(k + 216);
    const uint64_t xmlLength = get64(k + 224);
    // The size cap is tested before the read below, which holds the whole list in memory.
    if (xmlLength == 0 || !within(xmlOffset, xmlLength) || xmlLength > uint64_t(kMaxXml))
        return fail(error, QStringLiteral("property list lies outside the file"));
    m_masterChecksumType = get32(k + 352);
    m_masterChecksum = get32(k + 360);
    m_sectorCount = get64(k + 492);
    if (m_sectorCount > kMaxSectors)
        return fail(error, QStringLiteral("image is too large"));

    if (!device.seek(qint64(xmlOffset)))
        return fail(error, QStringLiteral("could not read the property list"));
    const QByteArray xml = device.read(qint64(xmlLength));
    if (uint64_t(xml.size()) != xmlLength)
        return fail(error, QStringLiteral("could not read the property list"));
    QString plistError;
    const std::optional<QVariant> root = PropertyList::fromData(xml, &plistError);
    if (!root)
        return fail(error, QStringLiteral("damaged property list: %1").arg(plistError));
    m_root = root->toMap();
    m_xmlOffset = xmlOffset;
    const QVariantList blkx = m_root.value(QStringLiteral("resource-fork")).toMap()
                                  .value(QStringLiteral("blkx")).toList();
    if (blkx.isEmpty())
        return fail(error, QStringLiteral("no blkx table"));
    if (blkx.size() > kMaxPartitions)
        return fail(error, QStringLiteral("too many partitions"));

    // Every stored chunk's bytes: no two may share any, or a small file expands many times over.
    QVector<std::pair<uint64_t, uint64_t>> stored;
    for (const QVariant& entry : blkx) {
        const QVariantMap map = entry.toMap();
        const QVariant dataValue = map.value(QStringLiteral("Data"));
        // The type is tested first because toByteArray() would also convert a string, and its text
        // would then be parsed as a table.
        if (dataValue.metaType().id() != QMetaType::QByteArray)
            return fail(error, QStringLiteral("blkx entry without data"));
        const QByteArray data = dataValue.toByteArray();
        if (data.size() < kMishHeaderSize)
            return fail(error, QStringLiteral("mish block too short"));
        const char* m = data.constData();
        if (get32(m) != kMish)
            return fail(error, QStringLiteral("blkx entry is not a mish block"));
        Partition partition;
        partition.name = map.value(QStringLiteral("Name")).toString();
        partition.firstSector = get64(m + 8);
        partition.sectorCount = get64(m + 16);
        // Testing the first sector before subtracting keeps the difference from wrapping.
        if (partition.firstSector > m_sectorCount || partition.sectorCount > m_sectorCount - partition.firstSector)
            return fail(error, QStringLiteral("partition lies outside the image"));
        const uint64_t dataOffset = get64(m + 24);
        partition.checksumType = get32(m + 64);
        partition.checksum = get32(m + 72);
        const uint32_t count = get32(m + 200);
        // Ensures that each counted entry lies inside the data. With 284 bytes there is room for
        // (284 - 204) / 40 = 2 entries, so a count of 3 is refused.
        if (uint64_t(count) > uint64_t(data.size() - kMishHeaderSize) / kChunkEntrySize)
            return fail(error, QStringLiteral("mish block holds fewer entries than it counts"));
        // The sector at which the next chunk must begin. Chunks have to follow one another without
        // gap or overlap from 0 to the partition's end.
        uint64_t next = 0;
        for (uint32_t i = 0; i < count; ++i) {
            const char* c = m + kMishHeaderSize + qsizetype(i) * kChunkEntrySize;
            Chunk chunk;
            chunk.type = get32(c);
            chunk.sector = get64(c + 8);
            chunk.sectorCount = get64(c + 16);
            chunk.offset = get64(c + 24);
            chunk.length = get64(c + 32);
            // The terminator ends the table whatever the count says, and its other fields are not
            // checked.
            if (chunk.type == Terminator)
                break;
            // Comment entries cover no sectors, so they are skipped before the order check and
            // leave next unchanged.
            if (chunk.type == Comment)
                continue;
            if (chunk.type != ZeroFill && chunk.type != Raw && chunk.type != Ignore && chunk.type != Zlib)
                return fail(error, QStringLiteral("unsupported chunk type 0x%1").arg(chunk.type, 8, 16, QLatin1Char('0')));
            if (chunk.sector != next)
                return fail(error, QStringLiteral("block table is not in order"));
            // The subtraction cannot wrap: chunk.sector equals next, and earlier passes kept next
            // within the partition.
            if (chunk.sectorCount == 0 || chunk.sectorCount > kMaxChunkSectors
                || chunk.sectorCount > partition.sectorCount - chunk.sector)
                return fail(error, QStringLiteral("chunk lies outside its partition"));
            if (chunk.type == Raw || chunk.type == Zlib) {
                // The room left after dataOffset is checked before the two are added, so the sum
                // cannot wrap. From here on chunk.offset counts from the start of the file.
                if (dataOffset > limit || chunk.offset > limit - dataOffset)
                    return fail(error, QStringLiteral("chunk lies outside the file"));
                chunk.offset += dataOffset;
                if (!within(chunk.offset, chunk.length))
                    return fail(error, QStringLiteral("chunk lies outside the file"));
                if (chunk.type == Raw && chunk.length != chunk.sectorCount * kSectorSize)
                    return fail(error, QStringLiteral("raw chunk of the wrong length"));
                // Bounds what forEachRun() reads into memory for a chunk. A 2048-sector chunk may
                // store at most 2 * 1048576 + 4096 = 2101248 bytes.
                if (chunk.type == Zlib && chunk.length > chunk.sectorCount * kSectorSize * 2 + 4096)
                    return fail(error, QStringLiteral("compressed chunk too long"));
                if (chunk.length == 0)
                    return fail(error, QStringLiteral("empty compressed chunk"));
                // Zero and Ignore runs are left out, as their offset and length fields are never
                // used.
                stored.append({chunk.offset, chunk.length});
            }
            next = chunk.sector + chunk.sectorCount;
            partition.chunks.append(chunk);
        }
        if (next != partition.sectorCount)
            return fail(error, QStringLiteral("block table does not cover its partition"));
        m_partitions.append(partition);
    }
    // With the partitions in sector order, comparing neighbours is enough to find an overlap.
    std::sort(m_partitions.begin(), m_partitions.end(),
              [](const Partition& a, const Partition& b) { return a.firstSector < b.firstSector; });
    // first() has an element here: blkx was not empty, and each entry either added a partition or
    // ended the load.
    uint64_t covered = m_partitions.first().sectorCount;
    for (int i = 1; i < m_partitions.size(); ++i) {
        if (m_partitions[i].firstSector < m_partitions[i - 1].firstSector + m_partitions[i - 1].sectorCount)
            return fail(error, QStringLiteral("partitions overlap"));
        covered += m_partitions[i].sectorCount;
    }
    // A media size the partitions do not fill would expand into sectors no table describes.
    if (covered != m_sectorCount)
        return fail(error, QStringLiteral("trailer counts %1 sectors, the partitions hold %2")
                               .arg(m_sectorCount).arg(covered));
    // Pairs sort by offset first, so again only neighbours need comparing. The sums cannot wrap,
    // as each range was checked against the file.
    std::sort(stored.begin(), stored.end());
    for (int i = 1; i < stored.size(); ++i)
        if (stored[i].first < stored[i - 1].first + stored[i - 1].second)
            return fail(error, QStringLiteral("chunks share stored bytes"));
    return true;
}

// Without a progress function the work goes on. A false answer becomes the "cancelled" message and
// ends the caller.
bool Reader::report(qint64 done, qint64 total, QString* error)
{
    if (m_progress && !m_progress(done, total))
        return fail(error, QStringLiteral("cancelled"));
    return true;
}

// The data pointer is good only during the sink's call, because the buffers are reused for the
// next chunk. When a sink returns false the walk ends without a message, so the sink must set its
// own.
bool Reader::forEachRun(const Partition& partition, const RunSink& sink, QString* error)
{
    QByteArray compressed;
    QByteArray expanded;
    for (const Chunk& chunk : partition.chunks) {
        const qint64 bytes = qint64(chunk.sectorCount) * kSectorSize;
        // The chunk is counted before it is read, so a stop takes effect before any work on it.
        // verify() and expand() reset the count.
        m_doneBytes += bytes;
        if (!report(m_doneBytes, m_totalBytes, error))
            return false;
        if (chunk.type == ZeroFill || chunk.type == Ignore) {
            if (!sink(nullptr, bytes, chunk.type))
                return false;
            continue;
        }
        if (!m_device->seek(qint64(chunk.offset)))
            return fail(error, QStringLiteral("could not read a chunk"));
        compressed = m_device->read(qint64(chunk.length));
        if (uint64_t(compressed.size()) != chunk.length)
            return fail(error, QStringLiteral("could not read a chunk"));
        if (chunk.type == Raw) {
            if (!sink(compressed.constData(), bytes, chunk.type))
                return false;
            continue;
        }
        expanded.resize(qsizetype(bytes));
        // Holds the buffer's size going in and the number of bytes produced coming out.
        uLongf length = uLongf(bytes);
        const int status = uncompress(reinterpret_cast<Bytef*>(expanded.data()), &length,
                                      reinterpret_cast<const Bytef*>(compressed.constData()), uLong(compressed.size()));
        // A stream that expands to fewer bytes than the table promises is refused too, as the rest
        // of the buffer would hold leftovers.
        if (status != Z_OK || qint64(length) != bytes)
            return fail(error, QStringLiteral("damaged compressed chunk at sector %1").arg(partition.firstSector + chunk.sector));
        if (!sink(expanded.constData(), bytes, chunk.type))
            return false;
    }
    return true;
}

// Reads the data fork twice when it has a CRC-32: once as stored bytes and once chunk by chunk for
// the partition checksums. The progress total counts both passes.
bool Reader::verify(QString* error)
{
    if (!m_device)
        return fail(error, QStringLiteral("no image"));
    m_doneBytes = 0;
    m_totalBytes = 0;
    for (const Partition& partition : m_partitions)
        m_totalBytes += qint64(partition.sectorCount) * kSectorSize;
    const bool checkDataFork = m_dataChecksumType == kCrc32;
    if (checkDataFork)
        m_totalBytes += qint64(m_dataForkLength);
    if (checkDataFork) {
        if (!m_device->seek(qint64(m_dataForkOffset)))
            return fail(error, QStringLiteral("could not read the data fork"));
        uint32_t crc = 0;
        uint64_t left = m_dataForkLength;
        while (left > 0) {
            const QByteArray part = m_device->read(qint64(std::min<uint64_t>(left, 1 << 20)));
            if (part.isEmpty())
                return fail(error, QStringLiteral("could not read the data fork"));
            crc = crcUpdate(crc, part.constData(), part.size());
            left -= uint64_t(part.size());
            m_doneBytes += part.size();
            if (!report(m_doneBytes, m_totalBytes, error))
                return false;
        }
        if (crc != m_dataChecksum)
            return fail(error, QStringLiteral("data fork checksum mismatch"));
    }
    QByteArray partitionCrcs;
    for (const Partition& partition : m_partitions) {
        // Ignore runs as zeros, and Ignore runs left out: the two conventions of writers.
        uint32_t withIgnored = 0;
        uint32_t withoutIgnored = 0;
        if (!forEachRun(partition, [&](const char* data, qint64 length, uint32_t type) {
                // A null pointer means a run of zeros, summed by length alone. Zero runs enter
                // both sums and Ignore runs only the first, so the two differ only where a
                // partition has Ignore runs.
                withIgnored = data ? crcUpdate(withIgnored, data, length) : crcZeros(withIgnored, length);
                if (type != Ignore)
                    withoutIgnored = data ? crcUpdate(withoutIgnored, data, length) : crcZeros(withoutIgnored, length);
                return true;
            }, error))
            return false;
        if (partition.checksumType == kCrc32) {
            if (partition.checksum != withIgnored && partition.checksum != withoutIgnored)
                return fail(error, QStringLiteral("checksum mismatch in %1").arg(partition.name));
            char bytes[4];
            // The stored value is joined, not a computed one, since either of the two sums may
            // have been the match.
            put32(bytes, partition.checksum);
            partitionCrcs.append(bytes, 4);
        }
    }
    if (m_masterChecksumType == kCrc32 && crcUpdate(0, partitionCrcs.constData(), partitionCrcs.size()) != m_masterChecksum)
        return fail(error, QStringLiteral("master checksum mismatch"));
    // With no CRC-32 in any of the three places nothing has been compared, and the image must not
    // pass as verified.
    if (!checkDataFork && m_masterChecksumType != kCrc32
        && std::none_of(m_partitions.begin(), m_partitions.end(),
                        [](const Partition& p) { return p.checksumType == kCrc32; }))
        return fail(error, QStringLiteral("image carries no checksum"));
    return true;
}

// Compares no checksums; that is verify()'s work. Zero runs are not written, so out must already
// read as zeros there, and a zero run at the image's end does not extend out: the caller sets its
// size.
bool Reader::expand(QIODevice& out, QString* error)
{
    m_doneBytes = 0;
    m_totalBytes = 0;
    for (const Partition& partition : m_partitions)
        m_totalBytes += qint64(partition.sectorCount) * kSectorSize;
    for (const Partition& partition : m_partitions) {
        qint64 position = qint64(partition.firstSector) * kSectorSize;
        const bool ok = forEachRun(partition, [&](const char* data, qint64 length, uint32_t) {
            if (data) {
                if (!out.seek(position))
                    return fail(error, QStringLiteral("could not seek in the expanded image: %1").arg(out.errorString()));
                if (out.write(data, length) != length)
                    return fail(error, QStringLiteral("could not write the expanded image: %1").arg(out.errorString()));
            }
            // Advances over zero runs as well, so the next data lands at its own sector.
            position += length;
            return true;
        }, error);
        if (!ok)
            return false;
    }
    return true;
}

// Everything before the property list is copied byte for byte, so the chunk offsets and the
// checksums stay valid. Only the list and its length in the trailer change.
bool replaceResourceFork(const QString& path, const QVariantMap& fork, QString* error)
{
    QFile in(path);
    // Opened again after its caller read it: by now it may be a pipe in the image's place.
    if (!BoundedFile::open(in, std::numeric_limits<qint64>::max(), error))
        return false;
    Reader reader;
    if (!reader.load(in, error))
        return false;
    // The copy stops where the list begins, so data stored after it would be lost.
    if (reader.m_xmlOffset < reader.m_dataForkOffset + reader.m_dataForkLength)
        return fail(error, QStringLiteral("the property list lies before the data; not rewritten"));
    QVariantMap newFork = fork;
    // Inserted after the caller's entries so that it replaces any "blkx" among them; the table
    // must match the copied data.
    newFork.insert(QStringLiteral("blkx"), reader.resourceFork().value(QStringLiteral("blkx")));
    QVariantMap root = reader.m_root;
    root.insert(QStringLiteral("resource-fork"), newFork);
    QString plistError;
    const std::optional<QByteArray> xml = PropertyList::toXml(root, &plistError);
    if (!xml)
        return fail(error, plistError);
    if (!in.seek(in.size() - kTrailerSize))
        return fail(error, in.errorString());
    QByteArray koly = in.read(kTrailerSize);
    if (koly.size() != kTrailerSize)
        return fail(error, QStringLiteral("could not read the trailer"));
    // The list's offset needs no change, as the new list starts where the old one did.
    put64(koly.data() + 224, uint64_t(xml->size()));

    AtomicFileDevice out(path);
    if (!out.open(QIODevice::WriteOnly) || !in.seek(0))
        return fail(error, out.errorString());
    qint64 left = qint64(reader.m_xmlOffset);
    while (left > 0) {
        const QByteArray chunk = in.read(std::min<qint64>(left, 1 << 20));
        if (chunk.isEmpty())
            return fail(error, in.errorString());
        if (out.write(chunk) != chunk.size())
            return fail(error, out.errorString());
        left -= chunk.size();
    }
    // The order matters: || stops at the first failure, so commit() is reached only when both
    // writes were complete.
    if (out.write(*xml) != xml->size() || out.write(koly) != koly.size() || !out.commit())
        return fail(error, out.errorString());
    return true;
}

} // namespace Udif
