#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype kWriteBehindSize = 1 << 20;

std::atomic<int> g_faultStep{-1};
std::atomic<int> g_faultErrno{0};

bool faultAt(AtomicFile::Step step)
{
    if (g_faultStep.load() != int(step))
        return false;
    errno = g_faultErrno.load();
    return true;
}

QString reasonFor(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool writeAll(int fd, const char* data, qsizetype size, bool injectFault)
{
    if (injectFault)
        size = size / 2; // the half that went out before the disk filled up
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        size -= n;
    }
    return !faultAt(AtomicFile::Step::Write);
}

void syncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd); // not every file system syncs folders; the rename itself has already happened
    ::close(fd);
}

// Unique unused name beside the given one; empty when none can be made.
QByteArray freshSiblingName(const QByteArray& path, const char* tag)
{
    QByteArray pattern = path + tag + "XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return {};
    ::close(fd);
    ::unlink(pattern.constData());
    return pattern;
}

// The old file set aside under a fresh name beside the backup; empty when that failed.
QByteArray stageBackup(const QByteArray& target, const QByteArray& backup)
{
    const QByteArray staged = freshSiblingName(backup, ".new-");
    if (staged.isEmpty())
        return {};
    if (::link(target.constData(), staged.constData()) == 0)
        return staged;
    // A file system without hard links: copy the old bytes instead.
    QString error;
    QFile source(QFile::decodeName(target));
    if (!source.open(QIODevice::ReadOnly))
        return {};
    if (!AtomicFile::writeFile(QFile::decodeName(staged), source.readAll(), &error)) {
        qWarning().noquote() << "AtomicFile: backup copy failed:" << error;
        return {};
    }
    return staged;
}

// Renames temp to name only while name is free, in one step of the kernel; where the file system
// has no such rename, a hard link claims the name as atomically.
bool claimName(const QByteArray& temp, const QByteArray& name)
{
    if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (::link(temp.constData(), name.constData()) != 0)
        return false;
    ::unlink(temp.constData());
    return true;
}

// No write permission bit at all (which root would pass over), or none for this user.
bool isReadOnly(const QByteArray& path, const struct stat& info)
{
    return (info.st_mode & 0222) == 0 || ::access(path.constData(), W_OK) != 0;
}

// ".<name>.tmp-XXXXXX" (mkostemp's six letters or digits) for the given prefix ".<name>.tmp-".
bool isTemporaryName(const QByteArray& entry, const QByteArray& prefix)
{
    if (entry.size() != prefix.size() + 6 || !entry.startsWith(prefix))
        return false;
    for (qsizetype i = prefix.size(); i < entry.size(); ++i) {
        const char c = entry.at(i);
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

bool before(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Temporaries a save of the same file left when it was killed: ours by name and owner, and older
// than this save, so a save still running elsewhere is not touched.
void removeStaleTemporaries(const QByteArray& folder, const QByteArray& prefix, const struct timespec& start)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const uid_t self = ::geteuid();
    while (const struct dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!isTemporaryName(name, prefix))
            continue;
        struct stat info{};
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(info.st_mode) && info.st_uid == self && before(info.st_mtim, start))
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

} // namespace

AtomicFile::FaultForTesting::FaultForTesting(Step step, int error)
{
    g_faultErrno = error;
    g_faultStep = int(step);
}

AtomicFile::FaultForTesting::~FaultForTesting()
{
    g_faultStep = -1;
}

AtomicFile::AtomicFile(const QString& path)
    : m_path(path)
    , m_target(path)
{
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString resolved = info.symLinkTarget();
        if (!resolved.isEmpty())
            m_target = resolved;
    }
}

AtomicFile::~AtomicFile()
{
    discard();
}

bool AtomicFile::fail(const QString& what, int error)
{
    m_failed = true;
    m_error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_path),
                                          what.isEmpty() ? reasonFor(error) : what + QStringLiteral(" (") + reasonFor(error) + QLatin1Char(')'));
    discard();
    m_failed = true;
    return false;
}

bool AtomicFile::open()
{
    discard();
    m_failed = false;
    m_error.clear();
    if (m_target.isEmpty())
        return fail(QString(), ENOENT);
    const QByteArray target = QFile::encodeName(m_target);
    struct stat existing{};
    const bool exists = ::stat(target.constData(), &existing) == 0;
    // The rename would replace a file whatever its mode: a protected one is refused instead.
    if (exists && S_ISREG(existing.st_mode) && isReadOnly(target, existing))
        return fail(QObject::tr("it is read-only; its owner protected it from changes"), EACCES);
    const QFileInfo info(m_target);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray prefix = "." + QFile::encodeName(info.fileName()) + ".tmp-";
    QByteArray pattern = folder + "/" + prefix + "XXXXXX";
    if (faultAt(Step::Open))
        return fail(QString(), errno);
    // A second of slack: file times follow a coarser clock than this one.
    struct timespec start{};
    ::clock_gettime(CLOCK_REALTIME, &start);
    start.tv_sec -= 1;
    removeStaleTemporaries(folder, prefix, start);
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(QString(), errno);
    m_fd = fd;
    m_written = 0;
    m_tempName = pattern;
    if (exists) {
        if (!S_ISREG(existing.st_mode))
            return fail(QObject::tr("not a regular file"), EISDIR);
        ::fchmod(m_fd, existing.st_mode & 07777);
    } else {
        // mkostemp makes 0600; a new file gets what the user's umask allows.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(m_fd, 0666 & ~mask);
    }
    return true;
}

bool AtomicFile::write(const char* data, qsizetype size)
{
    if (m_failed)
        return false;
    if (m_fd < 0)
        return fail(QString(), EBADF);
    if (!writeAll(m_fd, data, size, g_faultStep.load() == int(Step::Write)))
        return fail(QString(), errno);
    // Megabytes written in pieces go to the disk while the next pieces are made, so the sync at
    // the commit waits only for the last; this starts the writing and waits for nothing.
    if (size >= kWriteBehindSize)
        ::sync_file_range(m_fd, m_written, size, SYNC_FILE_RANGE_WRITE);
    m_written += size;
    return true;
}

bool AtomicFile::writeAt(qint64 offset, const char* data, qsizetype size)
{
    if (m_failed)
        return false;
    if (m_fd < 0)
        return fail(QString(), EBADF);
    if (offset < 0 || size < 0 || offset + size > m_written)
        return fail(QString(), EINVAL);
    while (size > 0) {
        const ssize_t n = ::pwrite(m_fd, data, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || faultAt(Step::Write))
            return fail(QString(), n == 0 ? EIO : errno);
        data += n;
        offset += n;
        size -= n;
    }
    return true;
}

bool AtomicFile::commit()
{
    if (m_failed)
        return false;
    if (m_fd < 0)
        return fail(QString(), EBADF);
    if (faultAt(Step::Sync) || ::fsync(m_fd) != 0)
        return fail(QString(), errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        m_fd = -1;
        return fail(QString(), errno);
    }
    const QByteArray target = QFile::encodeName(m_target);
    QByteArray stagedBackup;
    QByteArray backup;
    if (!m_backupPath.isEmpty() && QFileInfo::exists(m_target)) {
        backup = QFile::encodeName(m_backupPath);
        stagedBackup = stageBackup(target, backup);
        if (stagedBackup.isEmpty())
            qWarning().noquote() << "AtomicFile: could not keep a backup of" << m_target << "as" << m_backupPath;
    }
    if (!m_replaceExisting) {
        const QByteArray name = QFile::encodeName(m_path);
        if (faultAt(Step::Rename) || !claimName(m_tempName, name))
            return fail(QString(), errno);
        m_tempName.clear();
        syncFolder(QFile::encodeName(QFileInfo(m_path).absolutePath()));
        return true;
    }
    if (faultAt(Step::Rename) || ::rename(m_tempName.constData(), target.constData()) != 0) {
        const int error = errno;
        if (!stagedBackup.isEmpty())
            ::unlink(stagedBackup.constData());
        return fail(QString(), error);
    }
    m_tempName.clear();
    if (!stagedBackup.isEmpty() && ::rename(stagedBackup.constData(), backup.constData()) != 0) {
        qWarning().noquote() << "AtomicFile: could not keep a backup as" << m_backupPath << reasonFor(errno);
        ::unlink(stagedBackup.constData());
    }
    syncFolder(QFile::encodeName(QFileInfo(m_target).absolutePath()));
    return true;
}

void AtomicFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempName.isEmpty()) {
        ::unlink(m_tempName.constData());
        m_tempName.clear();
    }
}

QString AtomicFile::temporaryPath() const
{
    return QFile::decodeName(m_tempName);
}

bool AtomicFile::isProtected(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info{};
    return ::stat(name.constData(), &info) == 0 && S_ISREG(info.st_mode) && isReadOnly(name, info);
}

bool AtomicFile::writeFile(const QString& path, const QByteArray& bytes, QString* error, const QString& backupPath)
{
    AtomicFile file(path);
    file.setBackupPath(backupPath);
    if (file.open() && file.write(bytes) && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

bool AtomicFile::copyFile(const QString& from, const QString& to, QString* error, bool replaceExisting)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(from), source.errorString());
        return false;
    }
    AtomicFile file(to);
    file.setReplaceExisting(replaceExisting);
    if (!file.open()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = source.read(chunk.data(), chunk.size());
        if (n < 0) {
            if (error)
                *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(from), source.errorString());
            return false;
        }
        if (n == 0)
            break;
        if (!file.write(chunk.constData(), n)) {
            if (error)
                *error = file.errorString();
            return false;
        }
    }
    // A copy keeps the source's permissions (an executable stays one).
    struct stat info{};
    if (::fstat(source.handle(), &info) == 0)
        ::fchmod(file.m_fd, info.st_mode & 07777);
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
