/*
 * Finds pictures by name, first in an optional extra folder and then in the main bundle, and keeps
 * each result in memory for later calls.
 */
#include "KavelResources.h"

#include "Bundle.h"
#include "PictureFile.h"

#include <QFileInfo>
#include <QHash>

namespace KavelResources {

namespace {

QString& extraFolder()
{
    static QString folder;
    return folder;
}

QString findFile(const QString& base, const QString& type)
{
    if (base.isEmpty() || base.contains(QLatin1Char('/')) || type.contains(QLatin1Char('/')))
        return {};
    if (!extraFolder().isEmpty()) {
        const QString candidate = extraFolder() + QLatin1Char('/') + base + (type.isEmpty() ? QString() : QLatin1Char('.') + type);
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return Bundle::mainBundle().pathForResource(base, type);
}

} // namespace

QImage image(const QString& name)
{
    static QHash<QString, QImage> cache;
    // The folder is part of the key, so a name is looked up afresh after setExtraResourceFolder
    // changes it.
    const QString key = extraFolder() + QLatin1Char('\n') + name;
    const auto it = cache.constFind(key);
    if (it != cache.cend())
        return *it;

    const QFileInfo parts(name);
    const QString base = parts.suffix().isEmpty() ? name : parts.completeBaseName();
    QStringList candidates;
    // "dock.tiff" tries dock.tiff and then dock.png; plain "dock" tries only dock.png.
    if (!parts.suffix().isEmpty())
        candidates << findFile(base, parts.suffix());
    candidates << findFile(base, QStringLiteral("png"));
    QImage found;
    for (const QString& path : std::as_const(candidates)) {
        if (path.isEmpty())
            continue;
        found = PictureFile::read(path);
        if (!found.isNull())
            break;
    }
    // A miss is stored too, as a null image, so the same name is not searched for again.
    cache.insert(key, found);
    return found;
}

void setExtraResourceFolder(const QString& folder)
{
    extraFolder() = folder;
}

} // namespace KavelResources
