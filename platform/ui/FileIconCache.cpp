#include "FileIconCache.h"

#include <QCoreApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>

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
}

QString FileIconCache::typeOfFile(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        m_files.remove(path);
        return kMissing;
    }
    const QDateTime modified = info.lastModified();
    const auto found = m_files.constFind(path);
    if (found != m_files.cend() && found->modified == modified)
        return found->type;
    QString type;
    if (info.isDir()) {
        type = kFolder;
    } else {
        static const QMimeDatabase types;
        type = types.mimeTypeForFile(info).name();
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
        const QIcon generic = provider.icon(QAbstractFileIconProvider::File);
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
