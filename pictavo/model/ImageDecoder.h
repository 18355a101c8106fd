#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

struct DecodedImage {
    QImage image;  // null when the file could not be read
    QString error; // why, in words
    QSize refusedSize; // the picture's stored size when it was refused as too large
};

// Reads an image file no larger than the bound (aspect kept, never enlarged). Formats that can
// decode at a reduced size (JPEG) never hold the full-size picture in memory. A picture whose
// stored size passes the limits is refused before any pixel is decoded: a small file can claim
// a size that takes seconds and gigabytes to expand.
class ImageDecoder
{
public:
    static constexpr int maximumSide = 32768;
    static constexpr qint64 maximumPixels = qint64(128) * 1024 * 1024;

    static DecodedImage decode(const QString& path, const QSize& bound);
};
