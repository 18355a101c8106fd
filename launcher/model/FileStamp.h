#pragma once

#include <QString>
#include <QtGlobal>

// What tells one version of a file from the next: its modification time to the nanosecond, and
// the inode and size, since a file replaced twice within one clock tick can keep its time while
// an atomic save always gives it a new inode.
struct FileStamp
{
    bool exists = false;
    qint64 modifiedNs = 0;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;

    // The stamp of the file now; one that does not exist (or cannot be examined) when stat fails.
    static FileStamp of(const QString& path);

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
