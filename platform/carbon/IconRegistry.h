#pragma once

#include "CarbonTypes.h"

#include <QImage>
#include <QList>
#include <QString>

#include <memory>
#include <mutex>

class QBuffer;
class QImageReader;

namespace carbon {

// The pictures of one icon file (".icns", read through Qt's image plug-ins), every size it holds.
class IconFamily
{
public:
    // nullptr when the file is missing or not a regular file (kFileNotFoundErr), or is past 32 MB,
    // unreadable or holds no readable picture (kInvalidIconErr).
    static std::shared_ptr<const IconFamily> read(const QString& path, Status* status = nullptr);

    IconFamily();
    ~IconFamily();
    IconFamily(const IconFamily&) = delete;
    IconFamily& operator=(const IconFamily&) = delete;

    const QList<QImage>& images() const;
    QString path() const { return m_path; }
    // The picture for a square of that side: the smallest one at least as large, else the largest,
    // scaled smoothly to the side.
    QImage imageFor(int side) const;

private:
    // Reading stops at the first picture, which tells the file is good; the other sizes are
    // decoded from the kept bytes, by the same reader, when the pictures are first asked for.
    void readRest() const;

    QString m_path;
    mutable std::mutex m_mutex;
    mutable QList<QImage> m_images;
    mutable std::unique_ptr<QBuffer> m_buffer;
    mutable std::unique_ptr<QImageReader> m_reader;
    mutable int m_next = 0;
    mutable int m_count = 0;
};

using IconRef = std::shared_ptr<const IconFamily>;

// The process's icons by (creator, type), as icon files registered under them.
namespace IconRegistry {
Status registerFile(FourCC creator, FourCC type, const QString& path, IconRef* out = nullptr);
// kParamErr when nothing is registered under (creator, type).
Status unregister(FourCC creator, FourCC type);
IconRef find(FourCC creator, FourCC type);
} // namespace IconRegistry

} // namespace carbon
