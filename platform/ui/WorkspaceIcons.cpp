#include "WorkspaceIcons.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>

namespace {

std::unique_ptr<WorkspaceIcons>& installed()
{
    static std::unique_ptr<WorkspaceIcons> icons;
    return icons;
}

} // namespace

WorkspaceIcons::~WorkspaceIcons() = default;

WorkspaceIcons& WorkspaceIcons::shared()
{
    std::unique_ptr<WorkspaceIcons>& icons = installed();
    if (!icons)
        icons = std::make_unique<WorkspaceIcons>();
    return *icons;
}

void WorkspaceIcons::install(std::unique_ptr<WorkspaceIcons> icons)
{
    installed() = std::move(icons);
}

QIcon WorkspaceIcons::iconForFile(const QString& path) const
{
    QFileIconProvider provider;
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return provider.icon(QAbstractFileIconProvider::File);
    return provider.icon(info);
}

QIcon WorkspaceIcons::iconForFileType(const QString& extension) const
{
    QFileIconProvider provider;
    const QIcon generic = provider.icon(QAbstractFileIconProvider::File);
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + extension, QMimeDatabase::MatchExtension);
    if (!type.isValid())
        return generic;
    return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), generic));
}
