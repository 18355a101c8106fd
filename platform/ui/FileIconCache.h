#pragma once

#include <QHash>
#include <QIcon>
#include <QString>

// The icons of files as the desktop's theme shows them, looked up once: a file's type is found
// once per path and modification time (a file that changes may change its type), and the theme
// is asked once per type. Main thread only.
class FileIconCache
{
public:
    static FileIconCache& shared();

    // The icon of the file's type (a generic file icon when nothing is there).
    QIcon iconForFile(const QString& path);
    // The icon of files with that extension ("html").
    QIcon iconForFileType(const QString& extension);

    // The type name the cache holds for a path ("text/plain"; "" for nothing there).
    QString typeOfFile(const QString& path);
    // How many times the theme was asked for an icon; for tests and benchmarks.
    int themeLookups() const { return m_themeLookups; }
    void clear();

private:
    QIcon iconForType(const QString& typeName);

    struct FileEntry
    {
        qint64 modified = 0; // nanoseconds since the epoch
        QString type;
    };
    QHash<QString, FileEntry> m_files;
    QHash<QString, QIcon> m_icons;
    QIcon m_genericFile;
    int m_themeLookups = 0;
};
