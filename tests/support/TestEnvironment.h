#pragma once

#include <QString>

namespace TestEnvironment {
// Sets HOME to a fresh empty folder for the rest of the test and returns its path.
QString freshHome();
// Reads a whole file; empty when it cannot be read.
QByteArray readFile(const QString& path);
}
