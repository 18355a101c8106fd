#pragma once

#include <QImage>
#include <QString>

// Pictures a program does not own (the user's choice, a setting, a file in a bundle that may be
// the user's copy) are read through the bounded reader and decoded from their bytes: a pipe, a
// device or a giant in a picture's place is refused before anything waits on it.
namespace PictureFile {

// The largest picture file read.
inline constexpr qint64 kMaxBytes = qint64(64) << 20;

// The picture at path, or a null image when there is none or it cannot be read or decoded, with
// the reason (naming the file) in error. A file that is there but refused is also logged.
QImage read(const QString& path, QString* error = nullptr);

} // namespace PictureFile
