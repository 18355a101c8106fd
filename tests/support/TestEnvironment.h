#pragma once

#include <QString>

namespace TestEnvironment {
// Sets HOME to a fresh empty folder for the rest of the test and returns its path.
QString freshHome();
// Switches LC_NUMERIC to a comma-decimal locale, compiling one into a private folder
// (LOCPATH) when none is installed. False when no such locale can be had.
bool useCommaDecimalLocale();
// Reads a whole file; empty when it cannot be read.
QByteArray readFile(const QString& path);
}
