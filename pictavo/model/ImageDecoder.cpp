#include "ImageDecoder.h"

#include "BoundedFile.h"

#include <QFile>
#include <QImageReader>

namespace {
// Room for a picture of about 130 megapixels in formats that cannot decode at a reduced size.
constexpr int allocationLimitMB = 512;
}

DecodedImage ImageDecoder::decode(const QString& path, const QSize& bound)
{
    QFile file(path);
    if (QString why; !BoundedFile::open(file, qint64(1) << 30, &why))
        return {QImage(), why};
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(allocationLimitMB);
    QSize size = reader.size();
    DecodedImage result;
    if (size.isValid()
        && (size.width() > maximumSide || size.height() > maximumSide
            || qint64(size.width()) * size.height() > maximumPixels)) {
        result.refusedSize = size;
        result.error = QStringLiteral("%1 x %2 pixels is more than can be shown").arg(size.width()).arg(size.height());
        return result;
    }
    if (size.isValid() && bound.isValid() && (size.width() > bound.width() || size.height() > bound.height())) {
        // A rotated photo is turned after decoding, so the bound applies to the stored sides.
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        const QSize box = turned ? bound.transposed() : bound;
        reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    if (!reader.read(&result.image)) {
        result.image = QImage();
        result.error = reader.errorString();
    }
    return result;
}
