/*
 * Finds, reads and writes the property list that holds the lookup settings. readPath picks the
 * file to load, read turns its dictionary into Settings or rejects it as a whole, and write stores
 * the same three keys with the types that read insists on.
 */
#include "LookupPrefsFile.h"

#include "LibraryPaths.h"
#include "PropertyList.h"

#include <QDir>
#include <QFileInfo>

namespace LookupPrefsFile {

QString userPath()
{
    return LibraryPaths::preferences() + u'/' + kDomain + QStringLiteral(".plist");
}

QString readPath(const QString& oldPath)
{
    const QString own = userPath();
    if (oldPath.isEmpty() || QFileInfo::exists(own))
        return own;
    // With neither file present the user's path is returned; read then gives nullopt for it and
    // the caller can fall back to the defaults.
    return QFileInfo::exists(oldPath) ? oldPath : own;
}

std::optional<Settings> read(const QString& path)
{
    const std::optional<QVariant> plist = PropertyList::read(path, nullptr, kMaxFileBytes);
    if (!plist || plist->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = plist->toMap();
    const QVariant server = map.value(kServerKey);
    const QVariant port = map.value(kPortKey);
    const QVariant lookups = map.value(kLookupsKey);
    if (server.typeId() != QMetaType::QString || port.typeId() != QMetaType::LongLong || lookups.typeId() != QMetaType::Bool)
        return std::nullopt;
    return Settings{server.toString(), port.toLongLong(), lookups.toBool()};
}

bool write(const QString& path, const Settings& settings, QString* error)
{
    // The port goes in as a qint64 because read accepts no other type than LongLong for it.
    const QVariantMap map{{kServerKey, settings.server},
                          {kPortKey, qint64(int32_t(settings.port))},
                          {kLookupsKey, settings.lookups}};
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = folder + QStringLiteral(": the folder cannot be made");
        return false;
    }
    return PropertyList::write(map, path, error, kMaxFileBytes);
}

} // namespace LookupPrefsFile
