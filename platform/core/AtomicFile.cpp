#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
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

// The errno each step fails with while a FaultForTesting lives; 0: no fault there.
std::atomic<int> g_faultErrno[int(AtomicFile::Step::Unnamed) + 1] = {};

bool faultAt(AtomicFile::Step step)
{
    const int error = g_faultErrno[int(step)].load();
    if (error == 0)
        return false;
    errno = error;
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

// A named temporary carries two marks a user's file does not: the suite's word in its name
// (".<name>.desksuite-save-XXXXXX") and the sticky bit, which means nothing on a file and which the
// commit clears. Only a file with both, owned by this user, is ever taken for a stale one.
constexpr char kTemporaryTag[] = ".desksuite-save-";
constexpr mode_t kTemporaryMark = S_ISVTX;

QByteArray temporaryPrefix(const QString& fileName)
{
    return "." + QFile::encodeName(fileName) + kTemporaryTag;
}

// The given prefix followed by six letters or digits (mkostemp's pattern).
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

// Temporaries a save of the same file left when it was killed: marked as ours, owned by this
// user, and older than this save, so a save still running elsewhere is not touched.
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
        if (S_ISREG(info.st_mode) && (info.st_mode & kTemporaryMark) && info.st_uid == self && before(info.st_mtim, start))
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

QByteArray procPath(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

// An unnamed file in folder (O_TMPFILE) that can be given a name later; -1 where the file system
// or the system offers none.
int openUnnamed(const QByteArray& folder)
{
    if (faultAt(AtomicFile::Step::Unnamed))
        return -1;
    const int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    // Naming it goes through /proc (or needs a privilege): without /proc, a named file is used.
    struct stat info{};
    if (::stat(procPath(fd).constData(), &info) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Gives the unnamed file a name; fails with EEXIST when the name is taken.
bool linkUnnamed(int fd, const QByteArray& name)
{
    if (::linkat(AT_FDCWD, procPath(fd).constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno != ENOENT && errno != EPERM && errno != EACCES)
        return false;
    const int error = errno;
    if (::linkat(fd, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH) == 0)
        return true;
    if (errno == EPERM || errno == EINVAL)
        errno = error; // no privilege for the second way: the first way's reason is the one to tell
    return false;
}

// Names the unnamed file ".<name>.desksuite-save-XXXXXX" beside the target; empty on failure.
QByteArray linkBeside(int fd, const QByteArray& folder, const QByteArray& prefix)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = folder + "/" + prefix;
        for (int i = 0; i < 6; ++i)
            name.append(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
        if (linkUnnamed(fd, name))
            return name;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

} // namespace

AtomicFile::FaultForTesting::FaultForTesting(Step step, int error)
{
    m_step = step;
    g_faultErrno[int(step)] = error;
}

AtomicFile::FaultForTesting::~FaultForTesting()
{
    g_faultErrno[int(m_step)] = 0;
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
    if (exists && !S_ISREG(existing.st_mode))
        return fail(QObject::tr("not a regular file"), EISDIR);
    const QFileInfo info(m_target);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    // Root could add and replace names in a folder its owner made read-only; it is refused as well.
    struct stat folderInfo{};
    if (::stat(folder.constData(), &folderInfo) == 0 && S_ISDIR(folderInfo.st_mode) && isReadOnly(folder, folderInfo))
        return fail(QObject::tr("its folder is read-only; its owner protected it from changes"), EACCES);
    if (faultAt(Step::Open))
        return fail(QString(), errno);
    m_prefix = temporaryPrefix(info.fileName());
    // A second of slack: file times follow a coarser clock than this one.
    struct timespec start{};
    ::clock_gettime(CLOCK_REALTIME, &start);
    start.tv_sec -= 1;
    removeStaleTemporaries(folder, m_prefix, start);
    m_written = 0;
    if (exists) {
        m_mode = existing.st_mode & 07777;
    } else {
        // A new file gets what the user's umask allows.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        m_mode = 0666 & ~mask;
    }
    // No name exists until the commit, so nothing is left behind whatever ends this process.
    m_fd = openUnnamed(folder);
    if (m_fd >= 0) {
        m_unnamed = true;
        return true;
    }
    QByteArray pattern = folder + "/" + m_prefix + "XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(QString(), errno);
    m_fd = fd;
    m_unnamed = false;
    m_tempName = pattern;
    ::fchmod(m_fd, 0600 | kTemporaryMark);
    return true;
}

bool AtomicFile::write(const char* data, qsizetype size)
{
    if (m_failed)
        return false;
    if (m_fd < 0)
        return fail(QString(), EBADF);
    if (!writeAll(m_fd, data, size, g_faultErrno[int(Step::Write)].load() != 0))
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
    // The file's own mode, which also clears a named temporary's mark.
    ::fchmod(m_fd, m_mode);
    if (faultAt(Step::Sync) || ::fsync(m_fd) != 0)
        return fail(QString(), errno);
    const QByteArray target = QFile::encodeName(m_target);
    const QByteArray name = QFile::encodeName(m_path);
    // The unnamed file gets its name now: the final one when it is claimed only while free, or a
    // temporary one that the rename moves (a link cannot replace a file).
    QByteArray claimed;
    if (m_unnamed && !m_replaceExisting) {
        if (faultAt(Step::Rename) || !linkUnnamed(m_fd, name))
            return fail(QString(), errno);
        claimed = name;
    } else if (m_unnamed) {
        m_tempName = linkBeside(m_fd, QFile::encodeName(QFileInfo(m_target).absolutePath()), m_prefix);
        if (m_tempName.isEmpty())
            return fail(QString(), errno);
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        if (!claimed.isEmpty())
            ::unlink(claimed.constData());
        return fail(QString(), error);
    }
    if (!m_replaceExisting) {
        if (claimed.isEmpty() && (faultAt(Step::Rename) || !claimName(m_tempName, name)))
            return fail(QString(), errno);
        m_tempName.clear();
        syncFolder(QFile::encodeName(QFileInfo(m_path).absolutePath()));
        return true;
    }
    QByteArray stagedBackup;
    QByteArray backup;
    if (!m_backupPath.isEmpty() && QFileInfo::exists(m_target)) {
        backup = QFile::encodeName(m_backupPath);
        stagedBackup = stageBackup(target, backup);
        if (stagedBackup.isEmpty())
            qWarning().noquote() << "AtomicFile: could not keep a backup of" << m_target << "as" << m_backupPath;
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
    // The unnamed file through this process's descriptor, which a child of the same user can open.
    if (m_unnamed && m_fd >= 0)
        return QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(m_fd);
    return QFile::decodeName(m_tempName);
}

bool AtomicFile::isProtected(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info{};
    if (::stat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    if (isReadOnly(name, info))
        return true;
    const QByteArray folder = QFile::encodeName(QFileInfo(QFileInfo(path).canonicalFilePath()).absolutePath());
    return ::stat(folder.constData(), &info) == 0 && isReadOnly(folder, info);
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
        file.m_mode = info.st_mode & 07777;
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
