#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The AppleDouble companion file that carries a file's resource fork where the file system has
// none: "._<name>" beside the file, in the public layout (magic 0x00051607, version 2, a table
// of entries; entry 2 is the resource fork, entry 9 the Finder information).
namespace AppleDouble {

QString companionPath(const QString& file);

// The resource fork held by companion bytes; an empty array when they hold none.
std::optional<QByteArray> resourceFork(const QByteArray& companion, QString* error = nullptr);
// Companion bytes holding empty Finder information and the given resource fork.
QByteArray withResourceFork(const QByteArray& fork);

} // namespace AppleDouble
