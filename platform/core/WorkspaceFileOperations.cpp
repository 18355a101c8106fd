#include "Workspace.h"

#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Folders nested deeper than this are not copied (a loop of bind mounts would never end).
constexpr int kMaxDepth = 128;

bool lexists(const QString& path)
{
    struct stat info{};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

bool removeTree(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

// Copies one entry to a path that must not exist yet. Each kind claims the name in one step
// that fails when the name is taken: mkdir for a folder, symlink for a link, a rename that never
// replaces for a file's bytes (written aside first through the atomic writer). `made` tells
// whether `to` is ours, so that a failure cleans up only what this copy made.
bool copyEntry(const QString& from, const QString& to, int depth, bool* made)
{
    *made = false;
    if (depth > kMaxDepth)
        return false;
    const QFileInfo info(from);
    if (info.isSymLink()) {
        char target[4096];
        const ssize_t length = ::readlink(QFile::encodeName(from).constData(), target, sizeof target - 1);
        if (length < 0)
            return false;
        target[length] = 0;
        *made = ::symlink(target, QFile::encodeName(to).constData()) == 0;
        return *made;
    }
    if (info.isDir()) {
        if (::mkdir(QFile::encodeName(to).constData(), 0700) != 0)
            return false;
        *made = true;
        const QStringList entries = QDir(from).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& name : entries) {
            bool inner = false;
            if (!copyEntry(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name, depth + 1, &inner))
                return false;
        }
        struct stat st{};
        if (::stat(QFile::encodeName(from).constData(), &st) == 0)
            ::chmod(QFile::encodeName(to).constData(), st.st_mode & 07777);
        return true;
    }
    if (!info.isFile())
        return false;
    QString error;
    if (!AtomicFile::copyFile(from, to, &error, false)) {
        qWarning().noquote() << "copy failed:" << error;
        return false;
    }
    *made = true;
    return true;
}

bool copyInto(const QString& from, const QString& to)
{
    bool made = false;
    if (copyEntry(from, to, 0, &made))
        return true;
    // A copy that stopped half way is not left behind; what was at the name before is not ours.
    if (made)
        removeTree(to);
    return false;
}

bool moveInto(const QString& from, const QString& to)
{
    // Never replaces: the kernel refuses a taken name itself.
    if (::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD, QFile::encodeName(to).constData(),
                    RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EXDEV)
        return false;
    if (!copyInto(from, to))
        return false;
    if (!removeTree(from))
        qWarning().noquote() << "moved" << from << "to" << to << "but could not remove the original";
    return true;
}

} // namespace

bool Workspace::performFileOperation(FileOperation operation, const QString& sourceFolder,
                                     const QString& destinationFolder, const QStringList& names)
{
    const QFileInfo destination(destinationFolder);
    if (!destination.isDir())
        return false;
    const QString destinationPath = destination.canonicalFilePath();
    bool allDone = true;
    for (const QString& name : names) {
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))) {
            allDone = false;
            continue;
        }
        const QString from = QDir(sourceFolder).absoluteFilePath(name);
        const QString to = destinationPath + QLatin1Char('/') + name;
        const QFileInfo source(from);
        bool done = false;
        if (!lexists(from) || lexists(to)) {
            done = false;
        } else if (source.isDir() && !source.isSymLink()
                   && (destinationPath + QLatin1Char('/')).startsWith(source.canonicalFilePath() + QLatin1Char('/'))) {
            // A folder never goes into itself.
            done = false;
        } else {
            done = operation == FileOperation::Move ? moveInto(from, to) : copyInto(from, to);
        }
        allDone = allDone && done;
    }
    return allDone;
}
