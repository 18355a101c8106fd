#include "FileStamp.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace {

FileStamp stampOf(const struct stat& info)
{
    FileStamp stamp;
    stamp.exists = true;
    stamp.type = quint32(info.st_mode & S_IFMT);
    stamp.device = quint64(info.st_dev);
    stamp.inode = quint64(info.st_ino);
    stamp.size = qint64(info.st_size);
    stamp.modifiedSeconds = qint64(info.st_mtim.tv_sec);
    stamp.modifiedNanoseconds = qint64(info.st_mtim.tv_nsec);
    stamp.changedSeconds = qint64(info.st_ctim.tv_sec);
    stamp.changedNanoseconds = qint64(info.st_ctim.tv_nsec);
    return stamp;
}

} // namespace

FileStamp FileStamp::of(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info{};
    if (::stat(name.constData(), &info) == 0)
        return stampOf(info);
    // A link to nothing looks missing to stat(), yet a file made at the path would replace it.
    FileStamp stamp;
    stamp.error = errno;
    if (stamp.error == ENOENT && ::lstat(name.constData(), &info) != 0 && errno == ENOENT)
        stamp.error = 0;
    // A folder on the way that is a file: nothing is at the path, and nothing there to keep.
    if (stamp.error == ENOTDIR)
        stamp.error = 0;
    return stamp;
}

FileStamp FileStamp::ofDescriptor(int fd)
{
    struct stat info{};
    if (::fstat(fd, &info) != 0)
        return {};
    return stampOf(info);
}
