/*
 * Writes disk images in memory, damages or alters them, and checks that the reader restores good
 * ones byte for byte and refuses bad ones with a message. Raw bytes go through writeUdif, then
 * perhaps through rewriteTable or a direct patch, and then through readUdif, which loads, verifies
 * and expands. The altering helpers rely on one layout: the data fork first, then the XML property
 * list, then a 512-byte trailer of big-endian numbers. Random bytes come from fixed seeds, so a
 * failure repeats.
 */
#include "PropertyList.h"
#include "Udif.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <zlib.h>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

namespace {

// The same size and seed give the same bytes on each run.
QByteArray sample(qint64 size, quint32 seed)
{
    // Text-like runs, random runs and zero runs, so every chunk type is written.
    QByteArray bytes(qsizetype(size), '\0');
    QRandomGenerator random(seed);
    for (qint64 i = 0; i < size;) {
        // A run has 100,000 to 999,999 bytes and is cut at the end of the data, so a small sample
        // such as 1000 bytes is a single run of one kind.
        const qint64 run = std::min<qint64>(size - i, 100000 + random.bounded(900000));
        const int kind = random.bounded(3);
        // The text kind shifts its pattern by one letter every 13 bytes: j = 0 gives 'a', j = 1
        // gives 'h', and j = 13 gives (91 + 1) % 26 = 14, an 'o'. It still repeats enough to
        // compress well.
        for (qint64 j = 0; j < run; ++j)
            bytes[qsizetype(i + j)] = kind == 0 ? char('a' + (j * 7 + j / 13) % 26) : kind == 1 ? char(random.bounded(256)) : '\0';
        i += run;
    }
    return bytes;
}

// Returns the finished image as bytes. The input is copied first because QBuffer wants a pointer
// it may write through. A failed write is recorded as a test failure, but the caller still gets
// whatever was written.
QByteArray writeUdif(const QByteArray& raw, bool compress)
{
    QByteArray input = raw;
    QBuffer in(&input);
    in.open(QIODevice::ReadOnly);
    QByteArray image;
    QBuffer out(&image);
    out.open(QIODevice::WriteOnly);
    Udif::WriteOptions options;
    options.compress = compress;
    QString error;
    EXPECT_TRUE(Udif::write(in, raw.size(), out, options, &error)) << error.toStdString();
    return image;
}

// The outcome of one reading. An empty expanded means that the image was refused, was too big for
// the test to expand, or failed while expanding.
struct Loaded
{
    bool loaded = false;
    bool verified = false;
    QByteArray expanded;
    QString error;
};

// Runs the reader's stages in order and stops at a refused load. A failed verification does not
// stop it: the image is expanded all the same, so a test can see that only the checksum was wrong
// and the contents were not.
Loaded readUdif(QByteArray image)
{
    Loaded result;
    QBuffer device(&image);
    device.open(QIODevice::ReadOnly);
    Udif::Reader reader;
    result.loaded = reader.load(device, &result.error);
    if (!result.loaded)
        return result;
    result.verified = reader.verify(&result.error);
    // The media size comes from the image and may be damaged, and the buffer below is allocated
    // from it. Above 64 MiB the expansion is skipped, so a wild number costs no memory; exactly 64
    // MiB is still expanded.
    if (reader.mediaSize() > (64 << 20))
        return result;
    result.expanded = QByteArray(qsizetype(reader.mediaSize()), '\0');
    QBuffer out(&result.expanded);
    out.open(QIODevice::ReadWrite);
    if (!reader.expand(out, &result.error))
        result.expanded.clear();
    return result;
}

// The image with its first partition's block table changed by edit; the property list and the
// trailer are rewritten around it, the data fork is kept.
QByteArray rewriteTable(const QByteArray& image, const std::function<void(QByteArray& mish)>& edit)
{
    // Needs an intact image with at least one partition, since the parsed property list is used
    // without a check. Callers that only want to look at the table pass an edit that changes
    // nothing and drop the result.
    const qsizetype trailer = image.size() - 512;
    const qint64 xmlOffset = qFromBigEndian<quint64>(image.constData() + trailer + 216);
    const qint64 xmlLength = qFromBigEndian<quint64>(image.constData() + trailer + 224);
    QVariantMap root = PropertyList::fromData(image.mid(xmlOffset, xmlLength))->toMap();
    QVariantMap fork = root.value(QStringLiteral("resource-fork")).toMap();
    QVariantList blkx = fork.value(QStringLiteral("blkx")).toList();
    QVariantMap partition = blkx[0].toMap();
    QByteArray mish = partition.value(QStringLiteral("Data")).toByteArray();
    edit(mish);
    partition.insert(QStringLiteral("Data"), mish);
    blkx[0] = partition;
    fork.insert(QStringLiteral("blkx"), blkx);
    root.insert(QStringLiteral("resource-fork"), fork);
    const QByteArray xml = *PropertyList::toXml(root);
    QByteArray koly = image.mid(trailer);
    // Only the XML length has to be updated. Its offset stays right because the data fork in front
    // of it keeps its size.
    qToBigEndian<quint64>(quint64(xml.size()), koly.data() + 224);
    return image.left(xmlOffset) + xml + koly;
}

// One row of the block table. sector and count measure the expanded media in sectors; offset and
// length give the stored bytes in the data fork.
struct Entry { quint32 type; quint64 sector, count, offset, length; };

// The number of rows stands at byte 200 and the rows start at 204, 40 bytes each, so row 2 starts
// at 284. Nothing is checked against the size of the table, so it must come from an intact image.
QVector<Entry> entries(const QByteArray& mish)
{
    QVector<Entry> all;
    const quint32 count = qFromBigEndian<quint32>(mish.constData() + 200);
    for (quint32 i = 0; i < count; ++i) {
        const char* e = mish.constData() + 204 + i * 40;
        all.append({qFromBigEndian<quint32>(e), qFromBigEndian<quint64>(e + 8), qFromBigEndian<quint64>(e + 16),
                    qFromBigEndian<quint64>(e + 24), qFromBigEndian<quint64>(e + 32)});
    }
    return all;
}

// The counterpart of entries() for a single row; index must be below the stored count. Bytes 4 to
// 7 of the row, which Entry does not carry, keep their value.
void setEntry(QByteArray& mish, int index, const Entry& entry)
{
    char* e = mish.data() + 204 + index * 40;
    qToBigEndian<quint32>(entry.type, e);
    qToBigEndian<quint64>(entry.sector, e + 8);
    qToBigEndian<quint64>(entry.count, e + 16);
    qToBigEndian<quint64>(entry.offset, e + 24);
    qToBigEndian<quint64>(entry.length, e + 32);
}

// Sets the partition checksum in the table and the master checksum that covers it.
QByteArray withPartitionChecksum(const QByteArray& image, quint32 crc)
{
    // The data fork does not change here, so its own checksum in the trailer still holds.
    QByteArray result = rewriteTable(image, [crc](QByteArray& mish) { qToBigEndian<quint32>(crc, mish.data() + 72); });
    char bytes[4];
    // The master checksum is the CRC-32 of the partition checksum as stored, so the four bytes are
    // put in big-endian order first. It covers this one checksum, which suits an image with a
    // single partition.
    qToBigEndian<quint32>(crc, bytes);
    // The trailer is found from the end of the new image, because rewriting the XML may have moved
    // it.
    qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef*>(bytes), 4)), result.data() + result.size() - 512 + 360);
    return result;
}

// CRC-32 in one call; zlib takes the length as an unsigned int, so the input must stay below 4
// GiB.
quint32 crcOf(const QByteArray& bytes)
{
    return quint32(crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}

// 1 MiB of text, 2 MiB of zeros, 1 MiB of noise: a chunk of each kind the writer makes.
QByteArray textZerosNoise()
{
    // The text compresses well and the noise hardly at all, which is what makes the writer choose
    // a different chunk type for each.
    QByteArray text(1 << 20, '\0');
    for (int i = 0; i < text.size(); ++i)
        text[i] = char('a' + (i * 7 + i / 13) % 26);
    QByteArray noise(1 << 20, '\0');
    QRandomGenerator random(4);
    for (char& c : noise)
        c = char(random.bounded(256));
    return text + QByteArray(2 << 20, '\0') + noise;
}

// 7-Zip's test of the image, when 7z is installed; nullopt otherwise.
std::optional<bool> sevenZipAccepts(const QByteArray& image)
{
    // No value means that 7-Zip gave no verdict, which callers must keep apart from a refusal.
    if (QStandardPaths::findExecutable(QStringLiteral("7z")).isEmpty())
        return std::nullopt;
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("image.dmg")));
    if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size())
        return std::nullopt;
    // Closing flushes the file, so that the other process sees all of it.
    file.close();
    QProcess process;
    process.start(QStringLiteral("7z"), {QStringLiteral("t"), QStringLiteral("-tdmg"), file.fileName()});
    process.waitForFinished(60000);
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

TEST(Udif, ZeroRunsAreWrittenInsideThePartitionChecksum)
{
    const QByteArray raw = textZerosNoise();
    const QByteArray image = writeUdif(raw, true);
    QVector<quint32> types;
    // Used here only to read the table; the rewritten image is thrown away.
    rewriteTable(image, [&](QByteArray& mish) {
        for (const Entry& e : entries(mish))
            types.append(e.type);
    });
    // Each chunk covers 1 MiB, so the 2 MiB of zeros become two zero-fill rows, and a terminator
    // closes the table.
    EXPECT_EQ(types, (QVector<quint32>{Udif::Zlib, Udif::ZeroFill, Udif::ZeroFill, Udif::Raw, Udif::Terminator}));
    const Loaded loaded = readUdif(image);
    EXPECT_TRUE(loaded.verified) << loaded.error.toStdString();
    if (const std::optional<bool> accepted = sevenZipAccepts(image)) {
        EXPECT_TRUE(*accepted) << "7-Zip's checksum test refuses the image";
    }
}

// Writers differ on Ignore (type 2) runs: some checksum them as zeros, some leave them out, as
// 7-Zip expects. Verify takes either, and nothing else.
TEST(Udif, IgnoreRunsVerifyUnderEitherChecksumConvention)
{
    const QByteArray raw = textZerosNoise();
    // Only the row types change. The stored bytes and the expanded contents stay the same, so the
    // cases below differ in their checksums alone.
    const QByteArray ignoring = rewriteTable(writeUdif(raw, true), [](QByteArray& mish) {
        for (int i = 0; i < entries(mish).size(); ++i) {
            Entry e = entries(mish)[i];
            if (e.type == Udif::ZeroFill) {
                e.type = Udif::Ignore;
                setEntry(mish, i, e);
            }
        }
    });
    const quint32 zerosCounted = crcOf(raw);
    // The first and the last MiB, text and noise, joined as if the 2 MiB of zeros between them did
    // not exist.
    const quint32 zerosLeftOut = crcOf(raw.left(1 << 20) + raw.right(1 << 20));
    // sevenZip is the verdict expected from 7-Zip; without a value the tool is not asked for that
    // case.
    struct Case { const char* name; quint32 crc; bool verifies; std::optional<bool> sevenZip; };
    const Case cases[] = {
        {"zeros counted", zerosCounted, true, std::nullopt},
        {"zeros left out", zerosLeftOut, true, true},
        {"neither", zerosCounted ^ 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray image = withPartitionChecksum(ignoring, c.crc);
        const Loaded loaded = readUdif(image);
        // A wrong checksum must not stop the load: it is for verify to find, and the contents
        // still expand correctly.
        ASSERT_TRUE(loaded.loaded) << loaded.error.toStdString();
        EXPECT_EQ(loaded.verified, c.verifies) << loaded.error.toStdString();
        EXPECT_EQ(loaded.expanded, raw);
        const std::optional<bool> accepted = c.sevenZip ? sevenZipAccepts(image) : std::nullopt;
        if (accepted) {
            EXPECT_EQ(*accepted, *c.sevenZip);
        }
    }
}

// A bomb: chunks that expand the same stored bytes again and again.
TEST(Udif, RefusesChunksThatShareStoredBytes)
{
    // Four copies of the same MiB of text, so the first two rows are both compressed chunks with
    // stored bytes of their own.
    QByteArray raw;
    for (int i = 0; i < 4; ++i)
        raw += textZerosNoise().left(1 << 20);
    const QByteArray image = writeUdif(raw, true);
    struct Case { const char* name; std::function<Entry(const Entry& first, Entry second)> second; };
    // Each case changes where the second chunk finds its bytes. In the overlapping case a single
    // byte is shared: if the first chunk has offset 0 and length 5000, the second starts at 4999.
    const Case cases[] = {
        {"same bytes", [](const Entry& first, Entry second) { second.offset = first.offset; second.length = first.length; return second; }},
        {"overlapping bytes", [](const Entry& first, Entry second) { second.offset = first.offset + first.length - 1; return second; }},
        {"empty chunk", [](const Entry&, Entry second) { second.length = 0; return second; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bomb = rewriteTable(image, [&](QByteArray& mish) {
            const QVector<Entry> all = entries(mish);
            // Guards the setup: the cases mean something only if the second row is a compressed
            // chunk. Inside the lambda a failure ends the edit, not the test.
            ASSERT_EQ(all[1].type, Udif::Zlib);
            setEntry(mish, 1, c.second(all[0], all[1]));
        });
        const Loaded loaded = readUdif(bomb);
        EXPECT_FALSE(loaded.loaded);
        EXPECT_FALSE(loaded.error.isEmpty());
    }
    // The unaltered image verifies, so the refusals above come from the edited row and not from
    // the repeated contents.
    EXPECT_TRUE(readUdif(image).verified);
}

TEST(Udif, RefusesMediaBeyondTheReadingLimit)
{
    QByteArray image = writeUdif(QByteArray(4096, 'x'), true);
    const qint64 trailer = image.size() - 512;
    // Claims one sector more than the limit allows. The image itself holds 4096 bytes, so the
    // refusal has to come from the claimed number.
    qToBigEndian<quint64>(quint64(Udif::kMaxMediaBytes / Udif::kSectorSize + 1), image.data() + trailer + 492);
    const Loaded loaded = readUdif(image);
    EXPECT_FALSE(loaded.loaded);
    EXPECT_TRUE(loaded.error.contains(QStringLiteral("too large"))) << loaded.error.toStdString();
}

TEST(Udif, VerifyAndExpandReportProgressAndStopWhenAsked)
{
    QByteArray image = writeUdif(textZerosNoise(), true);
    QBuffer device(&image);
    device.open(QIODevice::ReadOnly);
    Udif::Reader reader;
    QString error;
    ASSERT_TRUE(reader.load(device, &error));
    QVector<qint64> seen;
    qint64 total = 0;
    reader.setProgress([&](qint64 done, qint64 all) { seen.append(done); total = all; return true; });
    ASSERT_TRUE(reader.verify(&error)) << error.toStdString();
    ASSERT_FALSE(seen.isEmpty());
    // Progress may repeat a value but must not go back, and it ends at the total.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.last(), total);

    int calls = 0;
    // Returning false cancels: the first call gives 1 < 2 and goes on, the second gives 2 < 2 and
    // stops.
    reader.setProgress([&](qint64, qint64) { return ++calls < 2; });
    EXPECT_FALSE(reader.verify(&error));
    EXPECT_EQ(error, QStringLiteral("cancelled"));
    // Without the reset the expansion would be cancelled at its first report instead of its
    // second.
    calls = 0;
    QByteArray expanded;
    QBuffer out(&expanded);
    out.open(QIODevice::ReadWrite);
    EXPECT_FALSE(reader.expand(out, &error));
    EXPECT_EQ(error, QStringLiteral("cancelled"));
    // The whole media is 4 MiB, so a smaller output shows that the expansion really stopped early.
    EXPECT_LT(expanded.size(), 4 << 20);
}

// A write the system refuses (a full disk, a file size limit) is reported with the system's own
// reason, not "Unknown error".
TEST(Udif, AWriteTheSystemRefusesIsReportedWithItsReason)
{
    QByteArray image = writeUdif(textZerosNoise(), true);
    QBuffer device(&image);
    device.open(QIODevice::ReadOnly);
    Udif::Reader reader;
    QString error;
    ASSERT_TRUE(reader.load(device, &error));
    QTemporaryDir dir;
    QFile out(dir.filePath(QStringLiteral("expanded.img")));
    // Unbuffered, so a refused write fails in the write call itself and not in a later flush.
    ASSERT_TRUE(out.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Passing the file size limit raises SIGXFSZ, which by default ends the process. With the
    // signal ignored, the write fails with EFBIG instead.
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, because an ordinary process may raise that again but not the
    // hard one. At 1 MiB it stops the 4 MiB expansion partway.
    small.rlim_cur = 1 << 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit holds for the whole process, so it is put back straight after this call, before
    // any check that may write output.
    const bool expanded = reader.expand(out, &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal);
    EXPECT_FALSE(expanded);
    EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << error.toStdString();
}

TEST(Udif, RoundTripsEveryShapeOfImage)
{
    struct Case { const char* name; qint64 size; bool compress; };
    // Each size is a multiple of 512, so the expanded bytes can be compared without padding. The
    // first case is 10,243 sectors, which leaves a last chunk of three sectors.
    const Case cases[] = {
        {"compressed, several chunks", 5 * 1048576 + 512 * 3, true},
        {"raw chunks", 3 * 1048576, false},
        {"one sector", 512, true},
        {"all zeros", 2 * 1048576, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray raw = std::string(c.name) == "all zeros" ? QByteArray(qsizetype(c.size), '\0') : sample(c.size, 7);
        const Loaded loaded = readUdif(writeUdif(raw, c.compress));
        ASSERT_TRUE(loaded.loaded) << loaded.error.toStdString();
        EXPECT_TRUE(loaded.verified) << loaded.error.toStdString();
        EXPECT_EQ(loaded.expanded, raw);
    }
}

TEST(Udif, PadsAPartialLastSectorWithZeros)
{
    const QByteArray raw = sample(1000, 3);
    const Loaded loaded = readUdif(writeUdif(raw, true));
    ASSERT_TRUE(loaded.verified) << loaded.error.toStdString();
    // 1000 bytes need two sectors of 512, which makes 1024 with 24 bytes of padding.
    ASSERT_EQ(loaded.expanded.size(), 1024);
    EXPECT_EQ(loaded.expanded.left(1000), raw);
    EXPECT_EQ(loaded.expanded.mid(1000), QByteArray(24, '\0'));
}

TEST(Udif, AnyChangedByteOfDataOrChecksumsFailsVerification)
{
    const QByteArray image = writeUdif(sample(3 * 1048576, 11), true);
    const qint64 xmlOffset = qFromBigEndian<quint64>(image.constData() + image.size() - 512 + 216);
    const qint64 trailer = image.size() - 512;
    struct Case { const char* name; qint64 offset; };
    // The data fork starts at byte 0 and ends where the XML begins, which gives the first three
    // places. The checksum cases hit one byte inside the big-endian number: the last of the data
    // fork checksum, the second of the master checksum.
    const Case cases[] = {
        {"first data byte", 0},
        {"middle of the data fork", xmlOffset / 2},
        {"last data byte", xmlOffset - 1},
        {"data fork checksum", trailer + 88 + 3},
        {"master checksum", trailer + 360 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray damaged = image;
        damaged[qsizetype(c.offset)] = char(damaged[qsizetype(c.offset)] ^ 0x01);
        const Loaded loaded = readUdif(damaged);
        // It does not matter whether load or verify notices the damage, as long as one of them
        // does and leaves a message.
        EXPECT_FALSE(loaded.loaded && loaded.verified);
        EXPECT_FALSE(loaded.error.isEmpty());
    }
}

TEST(Udif, RefusesDamagedTablesWithAMessage)
{
    const QByteArray image = writeUdif(sample(2 * 1048576, 5), true);
    const qint64 trailer = image.size() - 512;
    // Each call patches a fresh copy, so the damages do not add up. A width of 8 writes 64 bits,
    // any other width 32.
    auto patched = [&](qint64 offset, quint64 value, int width) {
        QByteArray bytes = image;
        if (width == 8)
            qToBigEndian<quint64>(value, bytes.data() + offset);
        else
            qToBigEndian<quint32>(quint32(value), bytes.data() + offset);
        return bytes;
    };
    struct Case { const char* name; QByteArray bytes; };
    // The huge XML length is 2^64 - 6, chosen so that offset plus length wraps round: with an
    // offset of 5000 the sum is 4994, which looks as if it lay inside the file. The sector counts
    // are wrong in both directions, since the table covers 4096 sectors. The renamed key has the
    // same 15 characters as the old one, so offsets and lengths still fit and just the missing
    // table is tested.
    const Case cases[] = {
        {"too short", image.left(100)},
        {"no trailer", image.left(image.size() - 1)},
        {"xml beyond the file", patched(trailer + 216, quint64(image.size()), 8)},
        {"huge xml length", patched(trailer + 224, ~quint64(0) - 5, 8)},
        {"data fork beyond the file", patched(trailer + 32, ~quint64(0), 8)},
        {"absurd sector count", patched(trailer + 492, ~quint64(0), 8)},
        {"sector count smaller than the table", patched(trailer + 492, 1, 8)},
        {"sector count larger than the table",
         patched(trailer + 492, qFromBigEndian<quint64>(image.constData() + trailer + 492) + 90, 8)},
        {"no blkx table", [&] { QByteArray b = image; b.replace(b.indexOf("<key>blkx</key>"), 15, "<key>blkz</key>"); return b; }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded loaded = readUdif(c.bytes);
        EXPECT_FALSE(loaded.loaded);
        EXPECT_FALSE(loaded.error.isEmpty());
    }
}

// The reader must stop with a message, never crash, whatever the bytes; the fuzz target does
// this at scale, this keeps a deterministic slice of it in every test run.
TEST(Udif, SurvivesRandomDamage)
{
    const QByteArray image = writeUdif(sample(1048576 + 4096, 9), true);
    QRandomGenerator random(42);
    for (int round = 0; round < 400; ++round) {
        QByteArray damaged = image;
        const int flips = 1 + random.bounded(8);
        for (int i = 0; i < flips; ++i) {
            // Aim most damage at the tables, where the bounds checks live.
            const qsizetype at = random.bounded(4) == 0 ? random.bounded(damaged.size())
                                                        : damaged.size() - 1 - random.bounded(std::min<qsizetype>(damaged.size(), 4000));
            damaged[at] = char(random.bounded(256));
        }
        // The outcome is not checked, because a new byte can equal the old one and leave the image
        // intact. What counts is that the call returns.
        readUdif(damaged);
    }
    SUCCEED();
}
