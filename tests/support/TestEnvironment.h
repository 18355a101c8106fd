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

namespace TestEnvironment {
// A small tmpfs mounted on a fresh folder for a test of a full disk; unmounted when it goes.
// Where the machine does not allow mounting, isMounted() is false and the test skips.
class SmallFileSystem
{
public:
    explicit SmallFileSystem(int kilobytes = 64);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool isMounted() const { return m_mounted; }
    QString path() const { return m_path; }
    // Fills what space is left with a filler file; true when the disk ended up full.
    bool fill();

private:
    QString m_path;
    bool m_mounted = false;
};
}
