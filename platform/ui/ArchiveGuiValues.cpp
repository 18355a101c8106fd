#include "ArchiveGuiValues.h"

#include "ArchiveReader.h"
#include "ArchiveRegistry.h"
#include "ArchiveWriter.h"
#include "PatternColor.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QImageReader>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace ArchiveGuiValues {

namespace {

void encodeColor(ArchiveWriter& writer, const QColor& given)
{
    const QColor color = given.toRgb();
    // The reader refuses components outside 0...1, so never write one.
    for (float part : {color.redF(), color.greenF(), color.blueF(), color.alphaF()})
        writer.encodeFloat(qBound(0.0f, float(part), 1.0f));
}

QColor decodeColor(ArchiveReader& reader)
{
    float parts[4];
    for (float& part : parts) {
        part = reader.decodeFloat();
        if (reader.ok() && !(part >= 0.0f && part <= 1.0f)) {
            reader.fail(QStringLiteral("a Color component is outside 0...1"));
            return {};
        }
    }
    return QColor::fromRgbF(parts[0], parts[1], parts[2], parts[3]);
}

ArchiveRegistry::ValueClass colorClass()
{
    ArchiveRegistry::ValueClass c;
    c.name = QStringLiteral("Color");
    c.type = QMetaType::fromType<QColor>();
    c.isNil = [](const QVariant& v) { return !v.value<QColor>().isValid(); };
    c.encode = [](ArchiveWriter& writer, const QVariant& v) { encodeColor(writer, v.value<QColor>()); };
    c.decode = [](ArchiveReader& reader) -> QVariant {
        const QColor color = decodeColor(reader);
        return reader.ok() ? QVariant(color) : QVariant();
    };
    return c;
}

ArchiveRegistry::ValueClass fontClass()
{
    ArchiveRegistry::ValueClass c;
    c.name = QStringLiteral("Font");
    c.type = QMetaType::fromType<QFont>();
    c.encode = [](ArchiveWriter& writer, const QVariant& v) {
        const QFont font = v.value<QFont>();
        writer.encodeString(font.family().isNull() ? QStringLiteral("") : font.family());
        // A pixel-sized font has no point size; the reader needs one in 0...1000.
        double size = font.pointSizeF();
        if (!(size > 0))
            size = font.pixelSize() > 0 ? font.pixelSize() * 0.75 : 12.0;
        writer.encodeFloat(qBound(0.01f, float(size), 1000.0f));
        writer.encodeInt(qBound(1, int(font.weight()), 1000));
        writer.encodeBool(font.italic());
    };
    c.decode = [](ArchiveReader& reader) -> QVariant {
        const QString family = reader.decodeString();
        const float size = reader.decodeFloat();
        const qint32 weight = reader.decodeInt();
        const bool italic = reader.decodeBool();
        if (!reader.ok())
            return {};
        if (!(size > 0.0f && size <= 1000.0f)) {
            reader.fail(QStringLiteral("a Font has the size %1").arg(double(size)));
            return {};
        }
        if (weight < 1 || weight > 1000) {
            reader.fail(QStringLiteral("a Font has the weight %1").arg(weight));
            return {};
        }
        QFont font(family);
        font.setPointSizeF(size);
        font.setWeight(QFont::Weight(weight));
        font.setItalic(italic);
        return font;
    };
    return c;
}

// Images are written as their pixels (RGBA, 8 bits each, rows top down, uncompressed) after a
// header "KLRGBA1" with the width and height (16 bits each, big-endian): docks hold small
// pictures, and a copy is far quicker both ways than PNG (or zlib, whose set-up alone costs
// more than a 32 x 32 icon). PNG data, as earlier files hold it, still reads.
const QByteArray kRawMagic = QByteArrayLiteral("KLRGBA1");
const QByteArray kPngMagic = QByteArrayLiteral("\x89PNG\r\n\x1a\n");

// RGBA8888 read as a little-endian word is 0xAABBGGRR, ARGB32 is 0xAARRGGBB: one swap, which
// the compiler does for many pixels at once.
constexpr quint32 swapRedAndBlue(quint32 pixel)
{
    return (pixel & 0xff00ff00u) | ((pixel >> 16) & 0xffu) | ((pixel & 0xffu) << 16);
}

// The pixels as the archive holds them, written straight into the archive. Icons are ARGB32,
// whose conversion to RGBA8888 is a reordering of each pixel's bytes, done here row by row.
void writeRawImage(ArchiveWriter& writer, const QImage& image)
{
    const QImage pixels = image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGBA8888
                              ? image
                              : image.convertToFormat(QImage::Format_RGBA8888);
    const int width = pixels.width();
    const int height = pixels.height();
    const qsizetype rowBytes = qsizetype(width) * 4;
    char* out = writer.encodeDataInPlace(kRawMagic.size() + 4 + rowBytes * height);
    if (!out)
        return;
    std::memcpy(out, kRawMagic.constData(), size_t(kRawMagic.size()));
    out += kRawMagic.size();
    *out++ = char(width >> 8);
    *out++ = char(width & 0xff);
    *out++ = char(height >> 8);
    *out++ = char(height & 0xff);
    for (int y = 0; y < height; ++y, out += rowBytes) {
        if (pixels.format() == QImage::Format_RGBA8888) {
            std::memcpy(out, pixels.constScanLine(y), size_t(rowBytes));
            continue;
        }
        const auto* in = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < width; ++x)
            qToLittleEndian(swapRedAndBlue(in[x]), out + 4 * x);
    }
}

// A picture of its own, ARGB32, made straight from the archive's bytes: each pixel's bytes
// reordered, which is all the conversion from RGBA8888 does.
QImage imageFromRawData(QByteArrayView data, QString* why)
{
    const qsizetype header = kRawMagic.size() + 4;
    if (data.size() < header) {
        *why = QStringLiteral("an Image is cut short");
        return {};
    }
    const auto byte = [&data](qsizetype i) { return int(quint8(data.at(i))); };
    const int width = byte(header - 4) << 8 | byte(header - 3);
    const int height = byte(header - 2) << 8 | byte(header - 1);
    if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide) {
        *why = QStringLiteral("an Image is not a picture of a size an archive may hold");
        return {};
    }
    if (data.size() - header != qsizetype(width) * height * 4) {
        *why = QStringLiteral("an Image holds more or fewer pixels than its size");
        return {};
    }
    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull()) {
        *why = QStringLiteral("an Image could not be made");
        return {};
    }
    const char* in = data.data() + header;
    for (int y = 0; y < height; ++y, in += qsizetype(width) * 4) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            out[x] = swapRedAndBlue(qFromLittleEndian<quint32>(in + 4 * x));
    }
    return image;
}

QImage imageFromPng(QByteArray png, QString* why)
{
    if (!png.startsWith(kPngMagic)) {
        *why = QStringLiteral("an Image is neither pixels nor a PNG picture");
        return {};
    }
    QBuffer buffer(&png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader imageReader(&buffer, "png");
    imageReader.setDecideFormatFromContent(false);
    const QSize size = imageReader.size();
    if (!size.isValid() || size.width() > kMaxImageSide || size.height() > kMaxImageSide) {
        *why = QStringLiteral("an Image is not a PNG picture of a size an archive may hold");
        return {};
    }
    QImage image;
    if (!imageReader.read(&image) || image.isNull()) {
        *why = QStringLiteral("an Image is damaged: %1").arg(imageReader.errorString());
        return {};
    }
    return image;
}

ArchiveRegistry::ValueClass imageClass()
{
    ArchiveRegistry::ValueClass c;
    c.name = QStringLiteral("Image");
    c.type = QMetaType::fromType<QImage>();
    c.isNil = [](const QVariant& v) { return v.value<QImage>().isNull(); };
    c.encode = [](ArchiveWriter& writer, const QVariant& v) {
        const QImage image = v.value<QImage>();
        if (image.width() > kMaxImageSide || image.height() > kMaxImageSide) {
            writer.fail(QStringLiteral("an image of %1 x %2 pixels is larger than an archive may hold")
                            .arg(image.width())
                            .arg(image.height()));
            return;
        }
        writeRawImage(writer, image);
    };
    c.decode = [](ArchiveReader& reader) -> QVariant {
        const QByteArrayView data = reader.decodeDataView();
        if (!reader.ok())
            return {};
        QString why;
        const QImage image =
            data.startsWith(kRawMagic) ? imageFromRawData(data, &why) : imageFromPng(data.toByteArray(), &why);
        if (image.isNull()) {
            reader.fail(why);
            return {};
        }
        return image;
    };
    return c;
}

// A colour with a tiled picture: the colour as "Color" writes it, then the picture as "Image"
// writes it. Files that keep plain colours never hold this class, so they read and write as
// before.
ArchiveRegistry::ValueClass patternColorClass()
{
    ArchiveRegistry::ValueClass c;
    c.name = QStringLiteral("PatternColor");
    c.type = QMetaType::fromType<PatternColor>();
    c.isNil = [](const QVariant& v) { return !v.value<PatternColor>().isValid(); };
    c.encode = [](ArchiveWriter& writer, const QVariant& v) {
        const PatternColor pattern = v.value<PatternColor>();
        const QImage image = pattern.pattern();
        if (image.isNull() || image.width() > kMaxImageSide || image.height() > kMaxImageSide) {
            writer.fail(QStringLiteral("a pattern colour needs a picture of at most %1 pixels a side").arg(kMaxImageSide));
            return;
        }
        encodeColor(writer, pattern.color().isValid() ? pattern.color() : QColor(Qt::transparent));
        writeRawImage(writer, image);
    };
    c.decode = [](ArchiveReader& reader) -> QVariant {
        const QColor color = decodeColor(reader);
        const QByteArrayView data = reader.decodeDataView();
        if (!reader.ok())
            return {};
        QString why;
        const QImage image =
            data.startsWith(kRawMagic) ? imageFromRawData(data, &why) : imageFromPng(data.toByteArray(), &why);
        if (image.isNull()) {
            reader.fail(why);
            return {};
        }
        return QVariant::fromValue(PatternColor(color, image));
    };
    return c;
}

} // namespace

void registerClasses()
{
    static const bool registered = [] {
        ArchiveRegistry::registerValueClass(colorClass());
        ArchiveRegistry::registerValueClass(fontClass());
        ArchiveRegistry::registerValueClass(imageClass());
        ArchiveRegistry::registerValueClass(patternColorClass());
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace ArchiveGuiValues
