#pragma once

#include <QHash>
#include <QString>

// The keys of a desktop entry's [Desktop Entry] group (localized keys as they stand); empty when
// the file is not a readable desktop entry or is larger than a desktop entry can sensibly be.
namespace DesktopEntry {
QHash<QString, QString> read(const QString& path);
}
