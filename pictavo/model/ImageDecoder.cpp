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
    if (size.isValid() && bound.isValid() && (size.width() > bound.width() || size.height() > bound.height())) {
        // A rotated photo is turned after decoding, so the bound applies to the stored sides.
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        const QSize box = turned ? bound.transposed() : bound;
        reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    DecodedImage result;
    if (!reader.read(&result.image)) {
        result.image = QImage();
        result.error = reader.errorString();
    }
    return result;
}

ImagePrefetcher::~ImagePrefetcher()
{
    if (m_result.valid())
        m_result.wait();
}

void ImagePrefetcher::prefetch(const QString& path, const QSize& bound)
{
    if (m_result.valid() && m_path == path && m_bound == bound)
        return;
    if (m_result.valid())
        m_result.wait();
    m_path = path;
    m_bound = bound;
    m_result = std::async(std::launch::async, [path, bound] { return ImageDecoder::decode(path, bound); });
}

std::optional<DecodedImage> ImagePrefetcher::take(const QString& path, const QSize& bound)
{
    if (!m_result.valid() || m_path != path || m_bound != bound)
        return std::nullopt;
    m_path.clear();
    return m_result.get();
}
