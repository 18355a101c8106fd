/*
 * Answers whether a program is started at login by searching the user's autostart entries. Each
 * entry is reduced to the program of its Exec line, and the search ends at the first enabled entry
 * whose path contains the bundle's name.
 */
#include "LoginItems.h"

#include "BoundedFile.h"
#include "LibraryPaths.h"

#include <QDir>
#include <QFile>

#include <limits>

namespace LoginItems {

namespace {

constexpr qint64 kMaxEntryBytes = 64 * 1024;

// The program of an Exec line: its first word, quotes removed.
QString programOf(const QString& exec)
{
    const QString line = exec.trimmed();
    if (line.startsWith(QLatin1Char('"'))) {
        // A quoted program may contain spaces: "/a b/c" -x gives /a b/c. Without a closing quote
        // the rest of the line is taken.
        const int end = line.indexOf(QLatin1Char('"'), 1);
        return end < 0 ? line.mid(1) : line.mid(1, end - 1);
    }
    return line.section(QLatin1Char(' '), 0, 0);
}

bool entryStarts(const QString& path, const QString& bundleName)
{
    QFile file(path);
    // A longer entry is read as far as the bound; a device or a pipe is not read at all.
    if (!BoundedFile::open(file, std::numeric_limits<qint64>::max()))
        return false;
    bool inEntry = false;
    bool hidden = false;
    QString program;
    for (const QByteArray& raw : file.read(kMaxEntryBytes).split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Other groups can have an Exec line of their own, which must not count as the entry's
            // program.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        if (line.startsWith(QLatin1String("Exec=")))
            program = programOf(line.mid(5));
        else if (line.startsWith(QLatin1String("Hidden=")))
            hidden = line.mid(7).trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }
    // Whole path parts are compared, with case: /opt/Heatbay.app/bin/run matches Heatbay.app, but
    // /opt/MyHeatbay.app/run does not. An entry without Exec has no parts and never matches.
    return !hidden && program.split(QLatin1Char('/'), Qt::SkipEmptyParts).contains(bundleName);
}

} // namespace

QString autostartFolder()
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative value is passed over like an unset one, so the result does not depend on the
    // working directory.
    if (!config.isEmpty() && QDir::isAbsolutePath(config))
        return QDir::cleanPath(config) + QStringLiteral("/autostart");
    return LibraryPaths::home() + QStringLiteral("/.config/autostart");
}

bool isLoginItem(const QString& bundleName)
{
    const QDir folder(autostartFolder());
    for (const QString& entry : folder.entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name)) {
        if (entryStarts(folder.filePath(entry), bundleName))
            return true;
    }
    return false;
}

} // namespace LoginItems
