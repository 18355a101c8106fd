/*
 * Reads a size-limited file line by line and gathers the key=value pairs of its first [Desktop
 * Entry] group, stopping at the next group header.
 */
#include "DesktopEntry.h"

#include "BoundedFile.h"

#include <QFile>
#include <QTextStream>

namespace DesktopEntry {

QHash<QString, QString> read(const QString& path)
{
    constexpr qint64 kMaxSize = 1024 * 1024;
    QHash<QString, QString> keys;
    std::optional<QByteArray> bytes = BoundedFile::read(path, kMaxSize);
    if (!bytes)
        return keys;
    QTextStream in(&*bytes, QIODevice::ReadOnly);
    bool inGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (inGroup)
                break;
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Position 0 would mean an empty key. Only the first equals sign splits, so Exec=env A=1
        // app gives the key Exec and the value env A=1 app.
        if (inGroup && equals > 0) {
            const QString key = line.left(equals).trimmed();
            if (!keys.contains(key))
                keys.insert(key, line.mid(equals + 1).trimmed());
        }
    }
    return keys;
}

} // namespace DesktopEntry
