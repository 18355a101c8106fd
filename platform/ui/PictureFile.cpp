/*
 * Loads a picture in two steps, bounded bytes first and then decoding, and turns a failure of
 * either into a null image.
 */
#include "PictureFile.h"

#include "BoundedFile.h"

#include <QDebug>

namespace PictureFile {

QImage read(const QString& path, QString* error)
{
    QString why;
    BoundedFile::Failure failure = BoundedFile::Failure::None;
    const std::optional<QByteArray> bytes = BoundedFile::read(path, kMaxBytes, &why, &failure);
    if (!bytes) {
        if (failure != BoundedFile::Failure::Missing)
            qWarning().noquote() << why;
        if (error)
            *error = why;
        return QImage();
    }
    QImage picture = QImage::fromData(*bytes);
    // Unlike a refused read, a failed decode is not logged; only error tells of it.
    if (picture.isNull() && error)
        *error = QStringLiteral("%1: is not a picture that can be read").arg(path);
    return picture;
}

} // namespace PictureFile
