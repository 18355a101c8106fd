#include "HostileFiles.h"
#include "IconRegistry.h"
#include "TestBundles.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// An icon file that is a device, a pipe, a folder or a sparse giant gives no icon and no wait.
TEST(IconFamilyFiles, FilesThatAreNotRegularOrPastTheBoundGiveNoIcon)
{
    const QString folder = TestBundles::newFolder();
    for (const HostileFiles::Case& c : HostileFiles::make(folder, "logo.icns")) {
        SCOPED_TRACE(c.name.toStdString());
        carbon::Status status = carbon::kNoErr;
        EXPECT_EQ(carbon::IconFamily::read(c.path, &status), nullptr);
        EXPECT_NE(status, carbon::kNoErr);
        EXPECT_EQ(carbon::IconRegistry::registerFile(carbon::fourCC("HOST"), carbon::fourCC("logo"), c.path),
                  status);
        EXPECT_EQ(carbon::IconRegistry::find(carbon::fourCC("HOST"), carbon::fourCC("logo")), nullptr);
    }
}

// A picture the decoders read happily whatever follows it (a PNG) is refused once its file is past
// the bound: the bound is on the file, not on what a decoder happens to look at.
TEST(IconFamilyFiles, APicturePaddedPastTheBoundIsRefusedAndOneWithinItIsRead)
{
    const QString folder = TestBundles::newFolder();
    const struct {
        const char* what;
        qint64 size;
        bool read;
    } cases[] = {
        {"as shipped", 0, true},
        {"padded to the bound", qint64(32) << 20, true},
        {"one byte past the bound", (qint64(32) << 20) + 1, false},
        {"a sparse giant", qint64(4) << 30, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = folder + "/" + c.what + ".icns";
        QImage picture(48, 48, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(path, "PNG"));
        if (c.size > 0) {
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::ftruncate(fd, off_t(c.size)), 0);
            ::close(fd);
        }
        carbon::Status status = carbon::kNoErr;
        const carbon::IconRef icon = carbon::IconFamily::read(path, &status);
        EXPECT_EQ(icon != nullptr, c.read);
        EXPECT_EQ(status, c.read ? carbon::kNoErr : carbon::kInvalidIconErr);
        if (icon) {
            EXPECT_EQ(icon->imageFor(48).pixelColor(10, 10), QColor(Qt::red));
        }
    }
}

QByteArray pngOf(int side, QColor colour)
{
    QImage picture(side, side, QImage::Format_ARGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// An icon file of the given entries, each a four-letter type and its bytes.
QByteArray icnsOf(const QList<QPair<QByteArray, QByteArray>>& entries)
{
    auto bigEndian = [](quint32 value) {
        const char bytes[] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
        return QByteArray(bytes, 4);
    };
    QByteArray body;
    for (const auto& [type, data] : entries)
        body += type + bigEndian(quint32(data.size() + 8)) + data;
    return "icns" + bigEndian(quint32(body.size() + 8)) + body;
}

// Every picture of the file, each size read in turn by one reader: what an icon gives.
QList<QImage> everyPictureOf(const QByteArray& file)
{
    QByteArray bytes = file;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QList<QImage> pictures;
    const int count = std::max(1, reader.imageCount());
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i))
            break;
        const QImage image = reader.read();
        if (!image.isNull())
            pictures.append(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    return pictures;
}

// Registering an icon reads only as far as its first picture; the other sizes come when it is
// drawn, and are then every picture of the file, in order, as a reading of all of them gives.
TEST(IconFamilyFiles, PicturesReadWhenFirstDrawnAreEveryPictureOfTheFile)
{
    const QString folder = TestBundles::newFolder();
    const QByteArray notAPicture("not a png at all");
    const struct {
        const char* what;
        QByteArray file;
        carbon::Status status;
        QColor drawnAt256;
    } cases[] = {
        {"two sizes", icnsOf({{"ic07", pngOf(128, Qt::red)}, {"ic08", pngOf(256, Qt::blue)}}), carbon::kNoErr, Qt::blue},
        {"three sizes, the first damaged",
         icnsOf({{"ic07", notAPicture}, {"ic08", pngOf(256, Qt::green)}, {"ic09", pngOf(512, Qt::yellow)}}),
         carbon::kNoErr, Qt::green},
        {"one size", icnsOf({{"ic07", pngOf(128, Qt::cyan)}}), carbon::kNoErr, Qt::cyan},
        {"every size damaged", icnsOf({{"ic07", notAPicture}, {"ic08", notAPicture}}), carbon::kInvalidIconErr, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = folder + "/" + c.what + ".icns";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.file);
        file.close();
        const QList<QImage> expected = everyPictureOf(c.file);
        carbon::IconRef icon;
        EXPECT_EQ(carbon::IconRegistry::registerFile(carbon::fourCC("HOST"), carbon::fourCC("lazy"), path, &icon), c.status);
        if (c.status != carbon::kNoErr) {
            EXPECT_EQ(icon, nullptr);
            EXPECT_TRUE(expected.isEmpty());
            continue;
        }
        ASSERT_NE(icon, nullptr);
        // The file may change after it was registered: what is drawn is what was read then.
        QFile::remove(path);
        const QImage drawn = icon->imageFor(256);
        EXPECT_EQ(drawn.size(), QSize(256, 256));
        EXPECT_EQ(drawn.pixelColor(100, 100), c.drawnAt256);
        ASSERT_EQ(icon->images().size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            EXPECT_EQ(icon->images()[i], expected[i]) << i;
    }
}

} // namespace
