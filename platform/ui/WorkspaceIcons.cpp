/*
 * Hands out file icons through one process-wide instance that is made on first use and can be
 * replaced. Icon lookups go straight to FileIconCache, while the image variants pass through
 * iconImage, which renders an icon once per key and size and keeps the result in m_iconImages.
 */
#include "WorkspaceIcons.h"

#include "FileIconCache.h"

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
    // The previous instance is destroyed here with its cached images, so a reference taken from
    // shared() earlier must not be used afterwards.
    installed() = std::move(icons);
}

QIcon WorkspaceIcons::iconForFile(const QString& path) const
{
    return FileIconCache::shared().iconForFile(path);
}

QIcon WorkspaceIcons::iconForFileType(const QString& extension) const
{
    return FileIconCache::shared().iconForFileType(extension);
}

QImage WorkspaceIcons::iconImage(const QString& key, const QSize& size, const std::function<QIcon()>& icon) const
{
    // A size with either side zero or less counts as empty, so 0x20 also becomes 32x32.
    const QSize pixels = size.isEmpty() ? QSize(32, 32) : size;
    const QString sizedKey =
        key + QLatin1Char('\n') + QString::number(pixels.width()) + QLatin1Char('x') + QString::number(pixels.height());
    const auto found = m_iconImages.constFind(sizedKey);
    if (found != m_iconImages.cend())
        return *found;
    const QIcon made = icon();
    QImage image = made.isNull() ? QImage() : made.pixmap(pixels).toImage();
    // An icon may yield a pixmap smaller than asked for; scaling makes the image match the size in
    // its key.
    if (!image.isNull() && image.size() != pixels)
        image = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Null images are kept too, so an icon that could not be made is not requested again.
    m_iconImages.insert(sizedKey, image);
    return image;
}

QImage WorkspaceIcons::iconImageForFile(const QString& path, const QSize& size) const
{
    return iconImage(QStringLiteral("type:") + FileIconCache::shared().typeOfFile(path), size,
                     [this, &path] { return iconForFile(path); });
}

QImage WorkspaceIcons::iconImageForFileType(const QString& extension, const QSize& size) const
{
    return iconImage(QStringLiteral("extension:") + extension, size,
                     [this, &extension] { return iconForFileType(extension); });
}
