#include "FileIconCache.h"

#include <QCoreApplication>
#include <QFileIconProvider>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

#include <sys/stat.h>

namespace {

// Not a type name: what stands for "nothing is there".
const QString kMissing = QStringLiteral("");
const QString kFolder = QStringLiteral("inode/directory");
constexpr qsizetype kMaxFiles = 200000;

} // namespace

FileIconCache& FileIconCache::shared()
{
    static FileIconCache* cache = [] {
        auto* made = new FileIconCache;
        // Pixmaps go before the application that made them.
        qAddPostRoutine([] { FileIconCache::shared().clear(); });
        return made;
    }();
    return *cache;
}

void FileIconCache::clear()
{
    m_files.clear();
    m_icons.clear();
    m_genericFile = QIcon();
}

QString FileIconCache::typeOfFile(const QString& path)
{
    // One stat answers whether the file is there, whether it is a folder and when it changed: a
    // dock's tab asks this for each of its items.
    struct stat status {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0) {
        m_files.remove(path);
        return kMissing;
    }
    const qint64 modified = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    const auto found = m_files.constFind(path);
    if (found != m_files.cend() && found->modified == modified)
        return found->type;
    QString type;
    if (S_ISDIR(status.st_mode)) {
        type = kFolder;
    } else {
        static const QMimeDatabase types;
        type = types.mimeTypeForFile(QFileInfo(path)).name();
    }
    if (m_files.size() >= kMaxFiles)
        m_files.clear();
    m_files.insert(path, {modified, type});
    return type;
}

QIcon FileIconCache::iconForType(const QString& typeName)
{
    const auto found = m_icons.constFind(typeName);
    if (found != m_icons.cend())
        return *found;
    ++m_themeLookups;
    static const QFileIconProvider provider;
    QIcon icon;
    if (typeName == kFolder) {
        icon = provider.icon(QAbstractFileIconProvider::Folder);
    } else {
        // The style makes its file icon anew (reading its pictures) on every call: once is enough.
        if (m_genericFile.isNull())
            m_genericFile = provider.icon(QAbstractFileIconProvider::File);
        const QIcon& generic = m_genericFile;
        static const QMimeDatabase types;
        const QMimeType type = typeName.isEmpty() ? QMimeType() : types.mimeTypeForName(typeName);
        icon = type.isValid() ? QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), generic))
                              : generic;
    }
    m_icons.insert(typeName, icon);
    return icon;
}

QIcon FileIconCache::iconForFile(const QString& path)
{
    return iconForType(typeOfFile(path));
}

QIcon FileIconCache::iconForFileType(const QString& extension)
{
    static const QMimeDatabase types;
    const QMimeType type = types.mimeTypeForFile(QStringLiteral("file.") + extension, QMimeDatabase::MatchExtension);
    return iconForType(type.isValid() ? type.name() : kMissing);
}
