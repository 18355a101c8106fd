#include "Udif.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

QByteArray sample(qint64 size, quint32 seed)
{
    // Text-like runs, random runs and zero runs, so every chunk type is written.
    QByteArray bytes(qsizetype(size), '\0');
    QRandomGenerator random(seed);
    for (qint64 i = 0; i < size;) {
        const qint64 run = std::min<qint64>(size - i, 100000 + random.bounded(900000));
        const int kind = random.bounded(3);
        for (qint64 j = 0; j < run; ++j)
            bytes[qsizetype(i + j)] = kind == 0 ? char('a' + (j * 7 + j / 13) % 26) : kind == 1 ? char(random.bounded(256)) : '\0';
        i += run;
    }
    return bytes;
}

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

struct Loaded
{
    bool loaded = false;
    bool verified = false;
    QByteArray expanded;
    QString error;
};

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
    if (reader.mediaSize() > (64 << 20))
        return result;
    result.expanded = QByteArray(qsizetype(reader.mediaSize()), '\0');
    QBuffer out(&result.expanded);
    out.open(QIODevice::ReadWrite);
    if (!reader.expand(out, &result.error))
        result.expanded.clear();
    return result;
}

} // namespace

TEST(Udif, RoundTripsEveryShapeOfImage)
{
    struct Case { const char* name; qint64 size; bool compress; };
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
        EXPECT_FALSE(loaded.loaded && loaded.verified);
        EXPECT_FALSE(loaded.error.isEmpty());
    }
}

TEST(Udif, RefusesDamagedTablesWithAMessage)
{
    const QByteArray image = writeUdif(sample(2 * 1048576, 5), true);
    const qint64 trailer = image.size() - 512;
    auto patched = [&](qint64 offset, quint64 value, int width) {
        QByteArray bytes = image;
        if (width == 8)
            qToBigEndian<quint64>(value, bytes.data() + offset);
        else
            qToBigEndian<quint32>(quint32(value), bytes.data() + offset);
        return bytes;
    };
    struct Case { const char* name; QByteArray bytes; };
    const Case cases[] = {
        {"too short", image.left(100)},
        {"no trailer", image.left(image.size() - 1)},
        {"xml beyond the file", patched(trailer + 216, quint64(image.size()), 8)},
        {"huge xml length", patched(trailer + 224, ~quint64(0) - 5, 8)},
        {"data fork beyond the file", patched(trailer + 32, ~quint64(0), 8)},
        {"absurd sector count", patched(trailer + 492, ~quint64(0), 8)},
        {"sector count smaller than the table", patched(trailer + 492, 1, 8)},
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
        readUdif(damaged);
    }
    SUCCEED();
}
