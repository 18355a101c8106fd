#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// An Apple HFS volume in a raw image file, made, read and changed with Debian's hfsutils (hformat,
// hmount, hls, hcopy, hmkdir, hdel, hrmdir). The Linux side sees each file's data fork; resource
// forks, type and creator codes, Finder flags and dates stay on the volume, which is changed only
// where the Linux side changed, and every rewrite of the image goes through the atomic writer.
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
// The volume's name; locked tells whether hfsutils may not change it (its lock bit, or a file it
// can open only for reading).
std::optional<QString> volumeName(const QString& image, QString* error, bool* locked = nullptr);
// Copies every file and folder of the volume into folder (which exists), data forks only.
bool extract(const QString& image, const QString& folder, QString* error);
// Makes the volume hold exactly the folder's contents, as extract() left them and the user changed
// them: what went is removed, what is new is copied in, a file whose bytes changed gets them as
// its data fork and keeps its resource fork and attributes, and what the user left alone is not
// touched. The whole folder is checked first; the changes are made in a copy that replaces the
// image only when complete, so a folder that cannot be written or does not fit leaves the image as
// it was. Nothing changed leaves the image file itself untouched.
bool writeBack(const QString& image, const QString& folder, QString* error);

} // namespace HfsVolume
