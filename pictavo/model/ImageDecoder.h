#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <future>
#include <optional>

struct DecodedImage {
    QImage image;  // null when the file could not be read
    QString error; // why, in words
};

// Reads an image file no larger than the bound (aspect kept, never enlarged). Formats that can
// decode at a reduced size (JPEG) never hold the full-size picture in memory.
class ImageDecoder
{
public:
    static DecodedImage decode(const QString& path, const QSize& bound);
};

// Decodes one image ahead on a worker thread while the current one shows.
class ImagePrefetcher
{
public:
    ~ImagePrefetcher();
    void prefetch(const QString& path, const QSize& bound);
    // The prefetched result for exactly this path and bound (waiting for it if needed), else nothing.
    std::optional<DecodedImage> take(const QString& path, const QSize& bound);
    QString pendingPath() const { return m_path; }

private:
    QString m_path;
    QSize m_bound;
    std::future<DecodedImage> m_result;
};
