#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// An Apple HFS volume in a raw image file, made and filled with Debian's hfsutils (hformat,
// hmount, hls, hcopy, hmkdir, humount). Files keep their data fork only.
namespace HfsVolume {

constexpr int kMaxVolumeName = 27;
constexpr int kMaxFileName = 31;
constexpr qint64 kMaxBytes = qint64(2048) * 1024 * 1024;

// A volume name HFS can hold: 1 to 27 bytes, no ":", "/" or NUL.
bool isValidVolumeName(const QString& name);
// A file name HFS can hold: 1 to 31 bytes, no ":" or NUL.
bool isValidFileName(const QString& name);

bool format(const QString& image, const QString& volumeName, QString* error);
std::optional<QString> volumeName(const QString& image, QString* error);
// Copies every file and folder of the volume into folder (which exists).
bool extract(const QString& image, const QString& folder, QString* error);
// Makes the image a fresh volume of the same size and name holding exactly the folder's contents.
// The new volume is built beside the image and replaces it only when complete, so a folder that
// does not fit leaves the image as it was.
bool rebuild(const QString& image, const QString& volumeName, const QString& folder, QString* error);

} // namespace HfsVolume
