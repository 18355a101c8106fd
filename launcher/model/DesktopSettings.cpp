/*
 * Finds the desktop's settings panels, its main settings program and a search tool. panels() walks
 * the application folders in order, reads the candidates through DesktopEntry::read(), drops those
 * that are hidden, meant for other desktops or not about settings, and sorts the rest by title. It
 * asks settingsApplication() first, so that the main program is not listed among the panels.
 * settingsApplication() and searchTool() each go through a fixed list of names and return the
 * first hit, or an empty string.
 */
#include "DesktopSettings.h"

#include "DesktopEntry.h"
#include "Workspace.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

namespace {

const QStringList& settingsApplications()
{
    static const QStringList names{
        QStringLiteral("org.gnome.Settings.desktop"), QStringLiteral("gnome-control-center.desktop"),
        QStringLiteral("systemsettings.desktop"),     QStringLiteral("org.kde.systemsettings.desktop"),
        QStringLiteral("xfce-settings-manager.desktop"), QStringLiteral("mate-control-center.desktop"),
        QStringLiteral("cinnamon-settings.desktop"),  QStringLiteral("lxqt-config.desktop")};
    return names;
}

QStringList listOf(const QString& value)
{
    // Lists in desktop entries usually end in a semicolon; without skipping empty parts, GNOME;
    // would give a second, empty element.
    return value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// The variable can name several desktops: under ubuntu:GNOME an entry with OnlyShowIn=GNOME; is
// shown and one with NotShowIn=GNOME; is not. NotShowIn is checked first and wins when both match.
// With the variable unset, an entry with a non-empty OnlyShowIn is left out.
bool shownOnThisDesktop(const QHash<QString, QString>& entry)
{
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const QStringList only = listOf(entry.value(QStringLiteral("OnlyShowIn")));
    const QStringList not_ = listOf(entry.value(QStringLiteral("NotShowIn")));
    for (const QString& desktop : desktops) {
        if (not_.contains(desktop))
            return false;
    }
    if (only.isEmpty())
        return true;
    return std::any_of(desktops.begin(), desktops.end(), [&](const QString& d) { return only.contains(d); });
}

bool isTrue(const QString& value)
{
    return value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

} // namespace

namespace DesktopSettings {

QList<Panel> panels()
{
    QList<Panel> found;
    QSet<QString> seenIds;
    const QString main = QFileInfo(settingsApplication()).fileName();
    // The first folder holding an entry id wins: the user's own entries hide the system's.
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The id is the path below the folder with slashes turned into dashes, so
            // kde/foo.desktop becomes kde-foo.desktop. The + 1 steps over the slash after the
            // folder.
            QString id = path.mid(folder.size() + 1);
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (seenIds.contains(id))
                continue;
            // Noted before the entry is judged, so a user's copy with Hidden=true also suppresses
            // the system's entry of the same id.
            seenIds.insert(id);
            // Without a settings application main is empty and matches nothing, since the ids end
            // in .desktop.
            if (id == main)
                continue;
            const QHash<QString, QString> entry = DesktopEntry::read(path);
            if (entry.value(QStringLiteral("Type")) != QLatin1String("Application")
                || entry.value(QStringLiteral("Exec")).isEmpty()
                || !listOf(entry.value(QStringLiteral("Categories"))).contains(QLatin1String("Settings"))
                || isTrue(entry.value(QStringLiteral("NoDisplay"))) || isTrue(entry.value(QStringLiteral("Hidden")))
                || !shownOnThisDesktop(entry))
                continue;
            const QString title = entry.value(QStringLiteral("Name"), QFileInfo(path).completeBaseName());
            found.append({title, path});
        }
    }
    std::sort(found.begin(), found.end(), [](const Panel& a, const Panel& b) {
        const int byTitle = a.title.compare(b.title, Qt::CaseInsensitive);
        // Equal titles fall back to the path, so their order does not depend on how the folders
        // were walked.
        return byTitle != 0 ? byTitle < 0 : a.entryPath < b.entryPath;
    });
    return found;
}

QString settingsApplication()
{
    for (const QString& name : settingsApplications()) {
        const QString found = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, name);
        // Being found is not enough: if Workspace does not take the entry for an application, the
        // next name is tried.
        if (!found.isEmpty() && Workspace::shared().isApplication(found))
            return found;
    }
    return {};
}

QString searchTool()
{
    static const QStringList tools{QStringLiteral("catfish"), QStringLiteral("gnome-search-tool"),
                                   QStringLiteral("kfind"), QStringLiteral("fsearch"),
                                   QStringLiteral("searchmonkey")};
    for (const QString& tool : tools) {
        const QString found = Workspace::shared().fullPathForApplication(tool);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

} // namespace DesktopSettings
