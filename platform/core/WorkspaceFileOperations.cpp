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

// Copies one entry to a path that must not exist yet: a folder is made (which fails when the
// name was taken meanwhile), a symbolic link is copied as a link, a file's bytes go through the
// atomic writer.
bool copyEntry(const QString& from, const QString& to, int depth)
{
    if (depth > kMaxDepth)
        return false;
    const QFileInfo info(from);
    if (info.isSymLink()) {
        char target[4096];
        const ssize_t length = ::readlink(QFile::encodeName(from).constData(), target, sizeof target - 1);
        if (length < 0)
            return false;
        target[length] = 0;
        return ::symlink(target, QFile::encodeName(to).constData()) == 0;
    }
    if (info.isDir()) {
        if (::mkdir(QFile::encodeName(to).constData(), 0700) != 0)
            return false;
        const QStringList entries = QDir(from).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& name : entries) {
            if (!copyEntry(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name, depth + 1))
                return false;
        }
        struct stat st{};
        if (::stat(QFile::encodeName(from).constData(), &st) == 0)
            ::chmod(QFile::encodeName(to).constData(), st.st_mode & 07777);
        return true;
    }
    if (!info.isFile() || lexists(to))
        return false;
    QString error;
    if (!AtomicFile::copyFile(from, to, &error)) {
        qWarning().noquote() << "copy failed:" << error;
        return false;
    }
    return true;
}

bool copyInto(const QString& from, const QString& to)
{
    if (copyEntry(from, to, 0))
        return true;
    // A copy that stopped half way is not left behind.
    if (lexists(to))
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
