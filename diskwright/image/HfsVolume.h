#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// An Apple HFS volume in a raw image file, made and filled with Debian's hfsutils (hformat,
// hmount, hls, hcopy, hmkdir). Files keep their data fork only.
//
// Names are stored in Mac OS Roman, as HFS stores them, and a name's limit counts those bytes. HFS
// names may hold "/" and never ":"; on the Linux side the two are swapped, as the Mac's own POSIX
// layer does, so "a/b" on the volume is the file "a:b" here and goes back as "a/b".
//
// hfsutils keeps its current volume in ~/.hcwd; every call here runs with a private HOME of its
// own and names its volume in every path, so any number of runs at once stay apart.
namespace HfsVolume {

constexpr int kMaxVolumeName = 27;
constexpr int kMaxFileName = 31;
constexpr qint64 kMaxBytes = qint64(2048) * 1024 * 1024;

// Why a name cannot be a volume's or a file's name on HFS, in words that follow "cannot be stored
// on an HFS volume: "; nothing when it can.
std::optional<QString> volumeNameProblem(const QString& name);
std::optional<QString> fileNameProblem(const QString& name);
bool isValidVolumeName(const QString& name);
bool isValidFileName(const QString& name);
// "“name” cannot be stored on an HFS volume: why".
QString cannotStore(const QString& name, const QString& why);
// The first item under folder (at any depth) that an HFS volume cannot hold, as cannotStore()
// words it; empty when the whole tree can be written. Nothing is written to find out. Names in
// skippedAtTop are left out at the top level, as the copy leaves them out.
QString treeProblem(const QString& folder, const QStringList& skippedAtTop = {});

bool format(const QString& image, const QString& volumeName, QString* error);
std::optional<QString> volumeName(const QString& image, QString* error);
// Copies every file and folder of the volume into folder (which exists).
bool extract(const QString& image, const QString& folder, QString* error);
// Makes the image a fresh volume of the same size and name holding exactly the folder's contents.
// The whole folder is checked first; the new volume is built beside the image and replaces it only
// when complete, so a folder that cannot be written or does not fit leaves the image as it was.
bool rebuild(const QString& image, const QString& volumeName, const QString& folder, QString* error);

} // namespace HfsVolume
