#include "ArchiveGuiValues.h"

#include "ArchiveReader.h"
#include "ArchiveRegistry.h"
#include "ArchiveWriter.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <cmath>

namespace ArchiveGuiValues {

namespace {

ArchiveRegistry::ValueClass colorClass()
{
    ArchiveRegistry::ValueClass c;
    c.name = QStringLiteral("Color");
    c.type = QMetaType::fromType<QColor>();
    c.isNil = [](const QVariant& v) { return !v.value<QColor>().isValid(); };
    c.encode = [](ArchiveWriter& writer, const QVariant& v) {
        const QColor color = v.value<QColor>().toRgb();
        // The reader refuses components outside 0...1, so never write one.
        for (float part : {color.redF(), color.greenF(), color.blueF(), color.alphaF()})
            writer.encodeFloat(qBound(0.0f, float(part), 1.0f));
    };
    c.decode = [](ArchiveReader& reader) -> QVariant {
        float parts[4];
        for (float& part : parts) {
            part = reader.decodeFloat();
            if (reader.ok() && !(part >= 0.0f && part <= 1.0f)) {
                reader.fail(QStringLiteral("a Color component is outside 0...1"));
                return {};
            }
        }
        return QColor::fromRgbF(parts[0], parts[1], parts[2], parts[3]);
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
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter imageWriter(&buffer, "png");
        if (!imageWriter.write(image)) {
            writer.fail(QStringLiteral("an image could not be written as PNG: %1").arg(imageWriter.errorString()));
            return;
        }
        writer.encodeData(png);
    };
    c.decode = [](ArchiveReader& reader) -> QVariant {
        QByteArray png = reader.decodeData();
        if (!reader.ok())
            return {};
        QBuffer buffer(&png);
        buffer.open(QIODevice::ReadOnly);
        QImageReader imageReader(&buffer, "png");
        imageReader.setDecideFormatFromContent(false);
        const QSize size = imageReader.size();
        if (!size.isValid() || size.width() > kMaxImageSide || size.height() > kMaxImageSide) {
            reader.fail(QStringLiteral("an Image is not a PNG picture of a size an archive may hold"));
            return {};
        }
        QImage image;
        if (!imageReader.read(&image) || image.isNull()) {
            reader.fail(QStringLiteral("an Image is damaged: %1").arg(imageReader.errorString()));
            return {};
        }
        return image;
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
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace ArchiveGuiValues
