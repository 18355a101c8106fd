#pragma once

#include <QByteArray>
#include <QString>

// A small RTF writer for plain text: "\", "{" and "}" escaped, "\r" (or "\n") as \par,
// characters outside ASCII as \uN? (UTF-16 units, signed as RTF wants).
namespace RtfWriter {
QByteArray fromPlainText(const QString& text);
// Writes through AtomicFile; false, with the reason in error, when the file could not be written.
bool writePlainText(const QString& text, const QString& path, QString* error = nullptr);
}
