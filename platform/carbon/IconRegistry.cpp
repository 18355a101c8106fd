/*
 * Decodes icon files into sets of pictures and keeps them in a process-wide map keyed by creator
 * and type. registerFile() has IconFamily::read() decode just up to the first good picture, so a
 * bad file is refused at registration, and the remaining sizes wait until images() or imageFor()
 * needs them. The undecoded rest sits in a buffer and a reader that exist only while work remains;
 * a null reader means the list is final. Icons are handed out as shared pointers, so one outlives
 * its map entry while someone holds it.
 */
#include "IconRegistry.h"

#include "BoundedFile.h"

#include <QBuffer>
#include <QImageReader>
#include <QtDebug>

#include <map>
#include <utility>

namespace carbon {

namespace {
// Far above the largest icon file (every size up to 1024 pixels, compressed).
constexpr qint64 kMaximumIconFileBytes = qint64(32) << 20;
} // namespace

std::shared_ptr<const IconFamily> IconFamily::read(const QString& path, Status* status)
{
    auto fail = [status](Status code) {
        if (status)
            *status = code;
        return nullptr;
    };
    // Read once through the bounded reader: what is decoded is what was checked.
    QString error;
    BoundedFile::Failure failure = BoundedFile::Failure::None;
    std::optional<QByteArray> bytes = BoundedFile::read(path, kMaximumIconFileBytes, &error, &failure);
    if (!bytes) {
        if (failure != BoundedFile::Failure::Missing)
            qWarning().noquote() << error;
        // These two failures mean that something was there but could not be used; the others count
        // as not found.
        const bool found = failure == BoundedFile::Failure::TooLarge || failure == BoundedFile::Failure::Unreadable;
        return fail(found ? kInvalidIconErr : kFileNotFoundErr);
    }
    auto family = std::make_shared<IconFamily>();
    family->m_path = path;
    family->m_buffer = std::make_unique<QBuffer>();
    family->m_buffer->setData(*bytes);
    family->m_buffer->open(QIODevice::ReadOnly);
    family->m_reader = std::make_unique<QImageReader>(family->m_buffer.get());
    family->m_count = std::max(1, family->m_reader->imageCount());
    // A file with no readable picture is refused now, as when every size was read at once.
    while (family->m_images.isEmpty() && family->m_next < family->m_count) {
        // Advanced before the attempt, so readRest() resumes after the pictures tried here: if
        // picture 0 decodes, it starts at 1.
        const int i = family->m_next++;
        if (i > 0 && !family->m_reader->jumpToImage(i)) {
            family->m_next = family->m_count;
            break;
        }
        QImage image = family->m_reader->read();
        if (!image.isNull())
            family->m_images.append(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    if (family->m_images.isEmpty())
        return fail(kInvalidIconErr);
    if (family->m_next >= family->m_count) {
        // The reader points into the buffer, so it goes first.
        family->m_reader.reset();
        family->m_buffer.reset();
    }
    if (status)
        *status = kNoErr;
    return family;
}

// Defined here because the header only forward-declares QBuffer and QImageReader, and the
// unique_ptr members need the complete types to be destroyed.
IconFamily::IconFamily() = default;
IconFamily::~IconFamily() = default;

void IconFamily::readRest() const
{
    for (; m_next < m_count; ++m_next) {
        const int i = m_next;
        if (i > 0 && !m_reader->jumpToImage(i))
            break;
        QImage image = m_reader->read();
        if (!image.isNull())
            m_images.append(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    m_next = m_count;
    m_reader.reset();
    m_buffer.reset();
}

const QList<QImage>& IconFamily::images() const
{
    // Two threads may ask at once through const access. The reference stays valid after unlocking
    // because the list no longer changes once the reader is gone.
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_reader)
        readRest();
    return m_images;
}

QImage IconFamily::imageFor(int side) const
{
    const QList<QImage>& all = images();
    if (all.isEmpty() || side <= 0)
        return QImage();
    const QImage* best = nullptr;
    // With sizes 16, 32 and 128, a side of 48 picks 128 to shrink; a side of 256 finds none and
    // falls back to the widest, 128.
    for (const QImage& image : all) {
        const int size = std::max(image.width(), image.height());
        if (size >= side && (!best || size < std::max(best->width(), best->height())))
            best = &image;
    }
    if (!best) {
        for (const QImage& image : all)
            if (!best || image.width() > best->width())
                best = &image;
    }
    if (best->width() == side && best->height() == side)
        return *best;
    // A picture that is not square keeps its shape: 64 by 32 for side 32 gives 32 by 16.
    return best->scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

namespace IconRegistry {

namespace {
std::map<std::pair<FourCC, FourCC>, IconRef>& table()
{
    static std::map<std::pair<FourCC, FourCC>, IconRef> icons;
    return icons;
}
} // namespace

Status registerFile(FourCC creator, FourCC type, const QString& path, IconRef* out)
{
    Status status = kNoErr;
    IconRef icon = IconFamily::read(path, &status);
    if (!icon)
        return status;
    // Replaces an earlier icon under the same key. A failed read returns before this, leaving the
    // old entry and *out untouched.
    table()[{creator, type}] = icon;
    if (out)
        *out = icon;
    return kNoErr;
}

Status unregister(FourCC creator, FourCC type)
{
    return table().erase({creator, type}) ? kNoErr : kParamErr;
}

IconRef find(FourCC creator, FourCC type)
{
    auto it = table().find({creator, type});
    return it == table().end() ? nullptr : it->second;
}

} // namespace IconRegistry
} // namespace carbon
