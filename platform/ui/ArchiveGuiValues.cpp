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

QByteArray rawImageData(const QImage& image)
{
    const QImage pixels = image.convertToFormat(QImage::Format_RGBA8888);
    const int rowBytes = pixels.width() * 4;
    QByteArray data = kRawMagic;
    data.reserve(data.size() + 4 + qsizetype(rowBytes) * pixels.height());
    data.append(char(pixels.width() >> 8)).append(char(pixels.width() & 0xff));
    data.append(char(pixels.height() >> 8)).append(char(pixels.height() & 0xff));
    for (int y = 0; y < pixels.height(); ++y)
        data.append(reinterpret_cast<const char*>(pixels.constScanLine(y)), rowBytes);
    return data;
}

QImage imageFromRawData(const QByteArray& data, QString* why)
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
    // The pixels are converted straight from the archive's bytes into a picture of their own.
    const QImage pixels(reinterpret_cast<const uchar*>(data.constData() + header), width, height, qsizetype(width) * 4,
                        QImage::Format_RGBA8888);
    QImage image = pixels.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull() || image.constBits() == pixels.constBits()) {
        *why = QStringLiteral("an Image could not be made");
        return {};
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
        writer.encodeData(rawImageData(image));
    };
    c.decode = [](ArchiveReader& reader) -> QVariant {
        const QByteArray data = reader.decodeData();
        if (!reader.ok())
            return {};
        QString why;
        const QImage image = data.startsWith(kRawMagic) ? imageFromRawData(data, &why) : imageFromPng(data, &why);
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
        writer.encodeData(rawImageData(image));
    };
    c.decode = [](ArchiveReader& reader) -> QVariant {
        const QColor color = decodeColor(reader);
        const QByteArray data = reader.decodeData();
        if (!reader.ok())
            return {};
        QString why;
        const QImage image = data.startsWith(kRawMagic) ? imageFromRawData(data, &why) : imageFromPng(data, &why);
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
