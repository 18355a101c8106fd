/*
 * Turns a path into a descriptor or bytes only after checking what the path names, both before and
 * after opening it. read(), open() and check() share openChecked(), which reports its own failures
 * and otherwise returns a descriptor its caller must close: read() drains it first, open() passes
 * it to the QFile, and check() closes it at once. describeSize() words the bounds in the messages
 * of both readers and writers.
 */
#include "BoundedFile.h"

#include "LargePageHeap.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BoundedFile {

namespace {

// Either pointer may be null, so callers pass theirs on unchecked.
void set(QString* error, Failure* failure, const QString& path, Failure kind, const QString& reason)
{
    if (error)
        *error = QStringLiteral("%1: %2").arg(path, reason);
    if (failure)
        *failure = kind;
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("is a folder, not a file");
    if (S_ISFIFO(mode))
        return QStringLiteral("is a named pipe, not a file");
    if (S_ISSOCK(mode))
        return QStringLiteral("is a socket, not a file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("is a device, not a file");
    return QStringLiteral("is not a regular file");
}

QString tooLarge(qint64 bound)
{
    return QStringLiteral("is larger than %1, more than this reader accepts").arg(describeSize(bound));
}

// Opens path checked as a regular file no larger than bound; -1 on failure (reported).
int openChecked(const QString& path, qint64 bound, QString* error, Failure* failure, qint64* size)
{
    const QByteArray name = QFile::encodeName(path);
    if (path.isEmpty()) {
        set(error, failure, path, Failure::Missing, QStringLiteral("no file name"));
        return -1;
    }
    // Looked at before opening: opening some devices already does something.
    struct stat before{};
    if (::stat(name.constData(), &before) != 0) {
        // Saved first, because lstat may overwrite errno. When stat finds nothing but lstat
        // succeeds, the link itself exists and its target does not.
        const int why = errno;
        struct stat link{};
        if (why == ENOENT && ::lstat(name.constData(), &link) == 0)
            set(error, failure, path, Failure::Missing, QStringLiteral("is a symbolic link to nothing"));
        else if (why == ELOOP)
            set(error, failure, path, Failure::Unreadable, QStringLiteral("is a loop of symbolic links"));
        else
            set(error, failure, path, why == ENOENT || why == ENOTDIR ? Failure::Missing : Failure::Unreadable,
                systemReason(why));
        return -1;
    }
    if (!S_ISREG(before.st_mode)) {
        set(error, failure, path, Failure::NotRegular, kindOf(before.st_mode));
        return -1;
    }
    // Non-blocking, in case the path was swapped for a pipe since: the check below then refuses it.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int why = errno;
        set(error, failure, path, why == ENOENT ? Failure::Missing : Failure::Unreadable, systemReason(why));
        return -1;
    }
    // The descriptor is checked again: unlike the path, it cannot come to name another file, so
    // this type and size belong to what will be read.
    struct stat opened{};
    if (::fstat(fd, &opened) != 0) {
        const int why = errno;
        ::close(fd);
        set(error, failure, path, Failure::Unreadable, systemReason(why));
        return -1;
    }
    if (!S_ISREG(opened.st_mode)) {
        ::close(fd);
        set(error, failure, path, Failure::NotRegular, kindOf(opened.st_mode));
        return -1;
    }
    // A size equal to the bound passes. This holds for the present size only, which is why read()
    // also counts the bytes it gets.
    if (opened.st_size > bound) {
        ::close(fd);
        set(error, failure, path, Failure::TooLarge, tooLarge(bound));
        return -1;
    }
    *size = qint64(opened.st_size);
    return fd;
}

} // namespace

// Uses the largest unit that divides the size exactly, so a message never rounds: 1048576 gives "1
// MB", but 1536 is no whole number of KB and gives "1536 bytes".
QString describeSize(qint64 bytes)
{
    constexpr qint64 kilo = 1024;
    constexpr qint64 mega = kilo * 1024;
    constexpr qint64 giga = mega * 1024;
    if (bytes >= giga && bytes % giga == 0)
        return QStringLiteral("%1 GB").arg(bytes / giga);
    if (bytes >= mega && bytes % mega == 0)
        return QStringLiteral("%1 MB").arg(bytes / mega);
    if (bytes >= kilo && bytes % kilo == 0)
        return QStringLiteral("%1 KB").arg(bytes / kilo);
    return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes);
}

bool fits(qint64 size, qint64 bound, QString* error)
{
    if (size <= bound)
        return true;
    if (error)
        *error = QStringLiteral("it would take %1, more than the %2 the file may hold")
                     .arg(describeSize(size), describeSize(bound));
    return false;
}

std::optional<QByteArray> read(const QString& path, qint64 bound, QString* error, Failure* failure)
{
    // Cleared at the start so a kind left from an earlier call is not taken for this one's; error
    // is left as it was on success.
    if (failure)
        *failure = Failure::None;
    // A negative bound counts as 0, which lets only an empty file through.
    bound = qMax<qint64>(0, bound);
    qint64 size = 0;
    const int fd = openChecked(path, bound, error, failure, &size);
    if (fd < 0)
        return std::nullopt;

    // The size said is only a hint: the file may grow or shrink while it is read.
    QByteArray data;
    // The spare byte lets a file of unchanged size reach its end without growing the buffer: size
    // 40 under bound 100 gets 41 bytes, and the read after the 40th byte returns 0.
    data.resize(qsizetype(qMin(bound + 1, size + 1)));
    LargePageHeap::adviseBuffer(data.data(), std::size_t(data.size()));
    qint64 total = 0;
    for (;;) {
        // A full buffer means the file holds more than its stated size. At bound + 1 bytes that is
        // proof enough to stop; below it the buffer doubles, from at least 4096 up to bound + 1.
        // With size 0 and bound 10000 it goes 1, 4096, 8192, 10001.
        if (total == data.size()) {
            if (total > bound)
                break;
            data.resize(qsizetype(qMin(bound + 1, qMax<qint64>(total * 2, 4096))));
        }
        const ssize_t got = ::read(fd, data.data() + total, size_t(data.size() - total));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int why = errno;
            ::close(fd);
            set(error, failure, path, Failure::Unreadable, systemReason(why));
            return std::nullopt;
        }
        if (got == 0)
            break;
        total += got;
    }
    ::close(fd);
    if (total > bound) {
        set(error, failure, path, Failure::TooLarge, tooLarge(bound));
        return std::nullopt;
    }
    // Drops the spare byte, and more if the file shrank meanwhile.
    data.truncate(qsizetype(total));
    return data;
}

bool open(QFile& file, qint64 bound, QString* error, Failure* failure)
{
    if (failure)
        *failure = Failure::None;
    // The caller has set the name on file. Opening by descriptor instead of by that name keeps the
    // checks valid even if the path is swapped afterwards.
    const QString path = file.fileName();
    qint64 size = 0;
    const int fd = openChecked(path, qMax<qint64>(0, bound), error, failure, &size);
    if (fd < 0)
        return false;
    // Reads from here on may block as any regular file's do.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // AutoCloseHandle makes the QFile close the descriptor when it closes; if it cannot open, the
    // descriptor is closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        set(error, failure, path, Failure::Unreadable, file.errorString());
        return false;
    }
    return true;
}

bool check(const QString& path, QString* error, Failure* failure)
{
    if (failure)
        *failure = Failure::None;
    qint64 size = 0;
    // With the largest possible bound, size is never the reason for a refusal.
    const int fd = openChecked(path, std::numeric_limits<qint64>::max(), error, failure, &size);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace BoundedFile
