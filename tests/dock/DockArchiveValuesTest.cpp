/*
 * Checks how colours, fonts and images pass through the archive writer and reader, and what the
 * reader refuses. Round trips compare values after writing and reading them back, while archives
 * built by hand give the tests exact bytes, either as the expected output of the writer or as
 * input for the reader. Class registration comes first, and the reader is given the list of
 * allowed classes on each call.
 */
#include "ArchiveGuiValues.h"
#include "ArchiveReader.h"
#include "ArchiveWriter.h"
#include "KavelArchiving.h"

#include "DockDataComparisons.h"
#include "QtPrinters.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QImage>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Colours, fonts and images as the dock's archives hold them.
class DockArchiveValuesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { KavelArchiving::registerClasses(); }

    // The outer optional tells failure from success: it is empty when writing or reading fails,
    // whereas a nil value comes back as a present but invalid QVariant.
    static std::optional<QVariant> roundTrip(const QVariant& value, QString* error = nullptr)
    {
        const std::optional<QByteArray> bytes = ArchiveWriter::archive(value, error);
        if (!bytes)
            return std::nullopt;
        return ArchiveReader::unarchive(*bytes, KavelArchiving::allowedClasses(), error);
    }

    // An archive of one object of a value class with hand-written fields.
    static QByteArray valueObject(const QString& className, const std::function<void(ArchiveWriter&)>& fields)
    {
        ArchiveWriter writer;
        QByteArray bytes = writer.data();
        const QByteArray name = className.toLatin1();
        // The class name follows its length in a single byte, so it must stay short: Color gives
        // 01 40 01 05 and then its five letters.
        bytes += QByteArray("\x01@\x01", 3) + char(name.size()) + name;
        ArchiveWriter body;
        fields(body);
        // A fresh writer already starts its data with five bytes, and bytes has them from the
        // first writer, so the body's copy is cut off.
        return bytes + body.data().mid(5);
    }
};

TEST_F(DockArchiveValuesTest, ColoursFontsAndImagesRoundTrip)
{
    const QColor colour = QColor::fromRgbF(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(roundTrip(QVariant::fromValue(colour))->value<QColor>(), colour);
    EXPECT_FALSE(roundTrip(QVariant::fromValue(QColor()))->isValid()); // an invalid colour is nil

    QFont font("DejaVu Serif");
    font.setPointSizeF(17.5);
    font.setWeight(QFont::Light);
    font.setItalic(true);
    EXPECT_TRUE(sameFont(roundTrip(QVariant::fromValue(font))->value<QFont>(), font));
    QFont pixelFont("DejaVu Sans");
    // A font sized in pixels reports a point size of -1, so the size has to be converted: 16
    // pixels at 96 per inch are 16 * 72 / 96 = 12 points.
    pixelFont.setPixelSize(16);
    EXPECT_EQ(roundTrip(QVariant::fromValue(pixelFont))->value<QFont>().pointSizeF(), 12.0);

    QImage image(5, 4, QImage::Format_ARGB32);
    // With alpha 4, a detour through premultiplied pixels would round such small colour parts
    // away, so this also catches a lossy conversion.
    image.fill(QColor(1, 2, 3, 4));
    EXPECT_TRUE(sameImage(roundTrip(QVariant::fromValue(image))->value<QImage>(), image));
    EXPECT_FALSE(roundTrip(QVariant::fromValue(QImage()))->isValid());
}

TEST_F(DockArchiveValuesTest, ValuesOutsideTheirRangesAreRefused)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    // Image data starts with a seven-byte mark, then width and height in two bytes each, high byte
    // first. A 2 by 2 picture needs 2 * 2 * 4 = 16 bytes, so 15 and 17 both fail. Width zero comes
    // with no pixels, which matches its product of 0, so the length alone does not give it away.
    // The lengths passed to QByteArray keep the zero bytes, at which a plain C string would end.
    const Case cases[] = {
        {"colour component above one",
         valueObject("Color", [](ArchiveWriter& w) { for (float f : {0.5f, 2.0f, 0.5f, 1.0f}) w.encodeFloat(f); })},
        {"colour component NaN",
         valueObject("Color", [](ArchiveWriter& w) { for (float f : {NAN, 0.0f, 0.0f, 1.0f}) w.encodeFloat(f); })},
        {"colour with three components",
         valueObject("Color", [](ArchiveWriter& w) { for (float f : {0.0f, 0.0f, 1.0f}) w.encodeFloat(f); })},
        {"font of size zero",
         valueObject("Font", [](ArchiveWriter& w) { w.encodeString("X"); w.encodeFloat(0); w.encodeInt(400); w.encodeBool(false); })},
        {"font of weight 5000",
         valueObject("Font", [](ArchiveWriter& w) { w.encodeString("X"); w.encodeFloat(9); w.encodeInt(5000); w.encodeBool(false); })},
        {"image that is not PNG", valueObject("Image", [](ArchiveWriter& w) { w.encodeData("GIF89a not really"); })},
        {"pixels cut short", valueObject("Image", [](ArchiveWriter& w) { w.encodeData(QByteArray("KLRGBA1\0\1\0", 10)); })},
        {"pixels of width zero",
         valueObject("Image", [](ArchiveWriter& w) { w.encodeData(QByteArray("KLRGBA1\0\0\0\1", 11)); })},
        {"fewer pixels than the size",
         valueObject("Image", [](ArchiveWriter& w) { w.encodeData(QByteArray("KLRGBA1\0\2\0\2", 11) + QByteArray(15, 'x')); })},
        {"more pixels than the size",
         valueObject("Image", [](ArchiveWriter& w) { w.encodeData(QByteArray("KLRGBA1\0\2\0\2", 11) + QByteArray(17, 'x')); })},
        {"pixels claiming a huge picture",
         valueObject("Image", [](ArchiveWriter& w) { w.encodeData(QByteArray("KLRGBA1\xff\xff\xff\xff", 11)); })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop so that a message left by one case cannot satisfy the check for
        // the next.
        QString error;
        EXPECT_FALSE(ArchiveReader::unarchive(c.bytes, KavelArchiving::allowedClasses(), &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

// Pixels are written as RGBA8888 rows after "KLRGBA1" and the size, and read back as ARGB32: the
// bytes are exactly Qt's own conversions, whatever the picture's format, size and content.
TEST_F(DockArchiveValuesTest, ImagePixelsAreQtsOwnConversionsBothWays)
{
    // The channels vary from pixel to pixel and blue wraps: the corner pixel (6, 4) has red 216,
    // green 200, blue 312 & 255 = 56 and alpha 123.
    QImage varied(7, 5, QImage::Format_ARGB32);
    for (int y = 0; y < varied.height(); ++y)
        for (int x = 0; x < varied.width(); ++x)
            varied.setPixel(x, y, qRgba(x * 36, y * 50, (x * y * 13) & 0xff, 255 - x * 20 - y * 3));
    QImage indexed(3, 2, QImage::Format_Indexed8);
    indexed.setColorTable({qRgba(10, 20, 30, 40), qRgb(250, 0, 5)});
    indexed.fill(1);
    // For an indexed image setPixel takes a table index, so this one pixel becomes the translucent
    // entry 0 among opaque ones.
    indexed.setPixel(0, 1, 0);
    const struct
    {
        const char* name;
        QImage image;
    } cases[] = {
        {"ARGB32", varied},
        {"one pixel", varied.copy(6, 4, 1, 1)},
        {"RGBA8888", varied.convertToFormat(QImage::Format_RGBA8888)},
        {"premultiplied", varied.convertToFormat(QImage::Format_ARGB32_Premultiplied)},
        {"RGB32", varied.convertToFormat(QImage::Format_RGB32)},
        {"indexed", indexed},
        {"a column of a wider picture", varied.copy(2, 0, 1, 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage rgba = c.image.convertToFormat(QImage::Format_RGBA8888);
        QByteArray pixels = QByteArray("KLRGBA1") + char(rgba.width() >> 8) + char(rgba.width() & 0xff)
                            + char(rgba.height() >> 8) + char(rgba.height() & 0xff);
        for (int y = 0; y < rgba.height(); ++y)
            pixels.append(reinterpret_cast<const char*>(rgba.constScanLine(y)), rgba.width() * 4);
        const QByteArray expected = valueObject("Image", [&](ArchiveWriter& w) { w.encodeData(pixels); });

        QString error;
        const std::optional<QByteArray> written = ArchiveWriter::archive(QVariant::fromValue(c.image), &error);
        ASSERT_TRUE(written) << error.toStdString();
        EXPECT_EQ(written->toHex().toStdString(), expected.toHex().toStdString());

        const std::optional<QVariant> read = ArchiveReader::unarchive(*written, KavelArchiving::allowedClasses(), &error);
        ASSERT_TRUE(read) << error.toStdString();
        const QImage back = read->value<QImage>();
        EXPECT_EQ(back.format(), QImage::Format_ARGB32);
        // The expectation starts from rgba, not from c.image, because the archive holds RGBA8888
        // and any rounding in that first step belongs to the result.
        EXPECT_EQ(back, rgba.convertToFormat(QImage::Format_ARGB32));
    }
}

// Earlier files hold their images as PNG data; they read as they always did.
TEST_F(DockArchiveValuesTest, ImagesWrittenAsPngStillRead)
{
    QImage image(6, 3, QImage::Format_ARGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            image.setPixel(x, y, qRgba(x * 40, y * 80, 7, 255 - x * 30));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "png"));
    // The writer now stores raw pixels, so an archive with PNG data has to be put together by
    // hand.
    const QByteArray bytes = valueObject("Image", [&](ArchiveWriter& w) { w.encodeData(png); });
    QString error;
    const std::optional<QVariant> read = ArchiveReader::unarchive(bytes, KavelArchiving::allowedClasses(), &error);
    ASSERT_TRUE(read) << error.toStdString();
    EXPECT_TRUE(sameImage(read->value<QImage>(), image));
}

TEST_F(DockArchiveValuesTest, ImagesLargerThanTheBoundAreNeitherWrittenNorRead)
{
    QString error;
    // The width is one past the bound and the height is 1, which keeps memory small and tests the
    // limit on a single side.
    const QImage huge(ArchiveGuiValues::kMaxImageSide + 1, 1, QImage::Format_ARGB32);
    EXPECT_FALSE(ArchiveWriter::archive(QVariant::fromValue(huge), &error));
    EXPECT_TRUE(error.contains("image")) << error.toStdString();

    // A PNG that claims a huge size is refused before it is decoded.
    QImage wide(ArchiveGuiValues::kMaxImageSide + 1, 1, QImage::Format_Mono);
    wide.fill(0);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(wide.save(&buffer, "png"));
    const QByteArray bytes = valueObject("Image", [&](ArchiveWriter& w) { w.encodeData(png); });
    EXPECT_FALSE(ArchiveReader::unarchive(bytes, KavelArchiving::allowedClasses(), &error));
}

} // namespace
