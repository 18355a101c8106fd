#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QFile;

// The one way the suite reads a file that came from outside (opened by the user, dropped, handed
// over the bus, found in a bundle or a folder). Only a regular file is read (a symbolic link to
// one is followed); a device, a pipe, a socket or a folder is refused before anything waits on
// it. The file is opened without blocking and at most bound + 1 bytes are read, so a file larger
// than the bound (a sparse giant, one that grows while read) is refused without reading it all.
// Every message names the file.
namespace BoundedFile {

enum class Failure {
    None,
    Missing,     // nothing at the path (or a link to nothing)
    NotRegular,  // a folder, device, pipe or socket
    TooLarge,    // more than the bound
    Unreadable,  // exists but open or read failed (permissions, I/O error)
};

// The whole file, or nullopt with "<file>: <reason>" in error and the kind in failure.
std::optional<QByteArray> read(const QString& path, qint64 bound, QString* error = nullptr,
                               Failure* failure = nullptr);

// Opens file.fileName() for reading in place, under the same checks, for a reader that streams
// (an image decoder, a disk image): a file whose size is past the bound is refused up front.
bool open(QFile& file, qint64 bound, QString* error = nullptr, Failure* failure = nullptr);

// For a reader that is handed the path, not the bytes (the media framework): whether path is now
// a regular file that opens for reading, under the same checks and without waiting on anything.
// Checked right before the path is handed on, so a file swapped since is not taken.
bool check(const QString& path, QString* error = nullptr, Failure* failure = nullptr);

// "64 MB", "512 KB", "100 bytes": how a bound reads in a message.
QString describeSize(qint64 bytes);

// The writer's side of a bound: whether a file of this many bytes is one a reader with this bound
// takes back. When it is not, error says so, naming the bound ("it would take 16777217 bytes, more
// than the 16 MB the file may hold"). Stores check what they encoded here before writing it.
bool fits(qint64 size, qint64 bound, QString* error = nullptr);

} // namespace BoundedFile
