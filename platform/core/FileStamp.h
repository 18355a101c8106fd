#pragma once

#include <QString>
#include <QtGlobal>

// Tells a file or folder apart from its earlier self without reading it: which file it is, its
// size and the times of its last change of content and of status, to the nanosecond (a file
// replaced twice within one clock tick can keep its time, but an atomic save always gives it a
// new inode). Stamps of missing files are all equal.
struct FileStamp
{
    bool exists = false;
    // When the path's status cannot be had although something is there (a symbolic link to
    // nothing, a loop of links) or the path cannot be looked at: why, as an errno; otherwise 0.
    int error = 0;
    quint32 type = 0; // the S_IFMT bits of the file's mode
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    qint64 changedSeconds = 0;
    qint64 changedNanoseconds = 0;

    // Following symbolic links.
    static FileStamp of(const QString& path);
    static FileStamp ofDescriptor(int fd);

    // Nothing at all at the path: a settings file or a cache may be made there.
    bool missing() const { return !exists && error == 0; }

    bool operator==(const FileStamp&) const = default;
};
