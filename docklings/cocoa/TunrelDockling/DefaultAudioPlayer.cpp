/*
 * Finds the desktop file of the application that should play audio, from the environment, the
 * mimeapps lists and the installed entries. desktopEntry reads the lists once, in order of rank,
 * and tries the chosen defaults, then added associations and the MIME caches, then installedEntry.
 * The order of folders, lists and types is the ranking, as the first id that leads to an existing
 * file wins. Ids removed for audio are gathered before the second step and do not affect defaults.
 * An empty string means that nothing was found.
 */
#include "DefaultAudioPlayer.h"

#include "BoundedFile.h"
#include "LibraryPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTextStream>

#include <algorithm>

namespace DefaultAudioPlayer {

namespace {

using Groups = QHash<QString, QHash<QString, QStringList>>;

QStringList folders(const char* variable, const QString& fallbackHome, const QString& fallbackList, bool withHome,
                    const char* homeVariable)
{
    QStringList result;
    if (withHome) {
        // The user's folder comes first and so outranks the system ones. A home variable that is
        // unset or not an absolute path gives way to the fallback.
        const QString home = qEnvironmentVariable(homeVariable);
        result.append(home.startsWith(QLatin1Char('/')) ? home : LibraryPaths::home() + fallbackHome);
    }
    QString list = qEnvironmentVariable(variable);
    if (list.isEmpty())
        list = fallbackList;
    // "/a::b:/c" leaves /a and /c, as empty and relative entries are dropped.
    for (const QString& folder : list.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (folder.startsWith(QLatin1Char('/')))
            result.append(folder);
    return result;
}

QStringList configFolders()
{
    return folders("XDG_CONFIG_DIRS", QStringLiteral("/.config"), QStringLiteral("/etc/xdg"), true, "XDG_CONFIG_HOME");
}

QStringList dataFolders()
{
    return folders("XDG_DATA_DIRS", QStringLiteral("/.local/share"), QStringLiteral("/usr/local/share:/usr/share"), true,
                   "XDG_DATA_HOME");
}

// The groups of a desktop-style key file; keys may hold "/" (MIME types), values are ";" lists.
Groups readKeyFile(const QString& path)
{
    Groups groups;
    // A file that cannot be read gives no groups, so callers need not check that it exists.
    std::optional<QByteArray> bytes = BoundedFile::read(path, 4 * 1024 * 1024);
    if (!bytes)
        return groups;
    QTextStream in(&*bytes, QIODevice::ReadOnly);
    QString group;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0 || group.isEmpty())
            continue;
        // Only the first "=" divides the line. "audio/mpeg=a.desktop;b.desktop;" gives two ids,
        // and a repeated key replaces the earlier list.
        groups[group][line.left(equals).trimmed()] = line.mid(equals + 1).trimmed().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    return groups;
}

// A desktop file id names a file in an "applications" folder; "-" may stand for a sub-folder.
QString entryFor(const QString& id, const QStringList& data)
{
    // An id with a slash or a leading dot is refused before a path is built from it.
    if (!id.endsWith(QLatin1String(".desktop")) || id.contains(QLatin1Char('/')) || id.startsWith(QLatin1Char('.')))
        return {};
    for (const QString& folder : data) {
        const QString applications = folder + QStringLiteral("/applications/");
        QString candidate = applications + id;
        if (QFileInfo(candidate).isFile())
            return candidate;
        QString nested = id;
        // The dashes turn into slashes from left to right and stay so: a-b-c.desktop is tried as
        // such, then as a/b-c.desktop, then as a/b/c.desktop, all in one folder before the next.
        for (qsizetype dash = nested.indexOf(QLatin1Char('-')); dash > 0; dash = nested.indexOf(QLatin1Char('-'), dash + 1)) {
            nested[dash] = QLatin1Char('/');
            candidate = applications + nested;
            if (QFileInfo(candidate).isFile())
                return candidate;
        }
    }
    return {};
}

QStringList mimeappsLists()
{
    QStringList desktops;
    for (const QString& desktop : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (!desktop.contains(QLatin1Char('/')) && !desktop.startsWith(QLatin1Char('.')))
            desktops.append(desktop.toLower());
    QStringList lists;
    auto addFrom = [&](const QString& folder) {
        // A desktop named Foo puts foo-mimeapps.list ahead of mimeapps.list in the same folder, so
        // its own choice wins.
        for (const QString& desktop : desktops)
            lists.append(folder + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list"));
        lists.append(folder + QStringLiteral("/mimeapps.list"));
    };
    for (const QString& folder : configFolders())
        addFrom(folder);
    for (const QString& folder : dataFolders())
        addFrom(folder + QStringLiteral("/applications"));
    return lists;
}

} // namespace

const QStringList& audioTypes()
{
    static const QStringList types = {QStringLiteral("audio/mpeg"), QStringLiteral("audio/x-vorbis+ogg"),
                                      QStringLiteral("audio/ogg"),  QStringLiteral("audio/flac"),
                                      QStringLiteral("audio/x-wav"), QStringLiteral("audio/mp4")};
    return types;
}

QString desktopEntry()
{
    const QStringList data = dataFolders();
    QList<Groups> lists;
    for (const QString& path : mimeappsLists())
        lists.append(readKeyFile(path));

    // A default the user or the system chose, then what is associated and not removed, then
    // what the installed entries say they open.
    for (const QString& type : audioTypes()) {
        // Type outranks list: an audio/mpeg default in a system list comes before an audio/flac
        // default in the user's own. A default whose file is missing is passed over.
        for (const Groups& list : lists)
            for (const QString& id : list.value(QStringLiteral("Default Applications")).value(type))
                if (QString entry = entryFor(id, data); !entry.isEmpty())
                    return entry;
    }
    // An id removed for one audio type in one list is left out for all types and lists from here
    // on, whatever the rank of that list.
    QStringList removed;
    for (const Groups& list : lists) {
        const QHash<QString, QStringList> group = list.value(QStringLiteral("Removed Associations"));
        for (auto it = group.constBegin(); it != group.constEnd(); ++it)
            if (it.key().startsWith(QLatin1String("audio/")))
                removed += it.value();
    }
    for (const QString& type : audioTypes()) {
        for (const Groups& list : lists)
            for (const QString& id : list.value(QStringLiteral("Added Associations")).value(type))
                if (QString entry = entryFor(id, data); !removed.contains(id) && !entry.isEmpty())
                    return entry;
        // The caches are asked for this type before the next type is tried, so a cached audio/mpeg
        // player beats an added audio/flac one.
        for (const QString& folder : data) {
            const Groups cache = readKeyFile(folder + QStringLiteral("/applications/mimeinfo.cache"));
            for (const QString& id : cache.value(QStringLiteral("MIME Cache")).value(type))
                if (QString entry = entryFor(id, data); !removed.contains(id) && !entry.isEmpty())
                    return entry;
        }
    }
    return installedEntry(removed);
}

QString installedEntry(const QStringList& removed)
{
    // An earlier folder's entry hides a later one of the same id, a hidden one included.
    QSet<QString> seen;
    QString generic;
    for (const QString& folder : dataFolders()) {
        QDir applications(folder + QStringLiteral("/applications"));
        // Only files directly in the folder are listed, sorted by name, which settles ties within
        // a folder.
        const QStringList ids = applications.entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
        for (const QString& id : ids) {
            if (seen.contains(id))
                continue;
            // Noted before the checks below, so a removed or unsuitable entry still hides later
            // ones of its id.
            seen.insert(id);
            if (removed.contains(id))
                continue;
            const QHash<QString, QStringList> entry = readKeyFile(applications.filePath(id)).value(QStringLiteral("Desktop Entry"));
            if (entry.value(QStringLiteral("Type")) != QStringList{QStringLiteral("Application")}
                || entry.value(QStringLiteral("Hidden")) == QStringList{QStringLiteral("true")})
                continue;
            const QStringList types = entry.value(QStringLiteral("MimeType"));
            for (const QString& type : audioTypes())
                if (types.contains(type))
                    return applications.filePath(id);
            // A player that lists just other audio types, such as audio/aac, is kept as a
            // fallback; the first one found is returned only after all folders were searched for a
            // better match.
            if (generic.isEmpty() && std::any_of(types.begin(), types.end(), [](const QString& type) {
                    return type.startsWith(QLatin1String("audio/"));
                }))
                generic = applications.filePath(id);
        }
    }
    return generic;
}

} // namespace DefaultAudioPlayer
