/*
 * Compares the stamp taken at the last read or write with the file now at a path. The name is
 * looked at first; its folder is scanned for the remembered inode only when nothing is there.
 * Neither the disk nor the stamp is altered, so a caller that follows a rename has to adopt the
 * returned path.
 */
#include "DocumentOnDisk.h"

#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <sys/stat.h>

DocumentOnDisk::Check DocumentOnDisk::check(const QString& path) const
{
    if (!isKnown())
        return {State::Unchanged, path};
    const FileStamp now = FileStamp::of(path);
    if (now.exists) {
        // Another file put under the same name counts as changed even when its size and time are
        // equal.
        const bool same = now.device == m_stamp.device && now.inode == m_stamp.inode && sameContent(now);
        return {same ? State::Unchanged : State::Changed, path};
    }
    const QString renamed = renamedWithinFolder(path);
    if (renamed.isEmpty())
        return {State::Gone, path};
    return {sameContent(FileStamp::of(renamed)) ? State::Unchanged : State::Changed, renamed};
}

bool DocumentOnDisk::sameContent(const FileStamp& now) const
{
    return now.exists && now.size == m_stamp.size && now.modifiedSeconds == m_stamp.modifiedSeconds
           && now.modifiedNanoseconds == m_stamp.modifiedNanoseconds;
}

QString DocumentOnDisk::renamedWithinFolder(const QString& path) const
{
    const QString folder = QFileInfo(path).absolutePath();
    const QByteArray encodedFolder = QFile::encodeName(folder);
    DIR* dir = ::opendir(encodedFolder.constData());
    if (!dir)
        return {};
    QString found;
    // The entry's inode number picks the candidate without a stat of every file; the stat then
    // confirms it is a regular file of the same device.
    while (const dirent* entry = ::readdir(dir)) {
        if (quint64(entry->d_ino) != m_stamp.inode)
            continue;
        const QByteArray candidate = encodedFolder + '/' + entry->d_name;
        // lstat does not follow links, so a symbolic link in the folder is not taken for the
        // renamed file.
        struct stat info{};
        if (::lstat(candidate.constData(), &info) == 0 && S_ISREG(info.st_mode) && quint64(info.st_dev) == m_stamp.device
            && quint64(info.st_ino) == m_stamp.inode) {
            found = QFile::decodeName(candidate);
            break;
        }
    }
    ::closedir(dir);
    return found;
}
