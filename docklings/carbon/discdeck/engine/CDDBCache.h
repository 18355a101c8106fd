#pragma once

#include <QHash>
#include <QString>

#include <ctime>
#include <mutex>
#include <optional>

// The lookup cache: the user-defaults domain "com.vintrel.dockling.cdaudio.cddb.cache", disc key
// ("%08lx") -> record text. The one object that reads and writes the file; every call holds the
// lock given at construction (the one that also guards the running lookups), so a worker's store
// never races a read on the main thread. The file is read again when someone else changed it.
// Entries are never removed or replaced. A file that cannot be read is set aside as
// "<name>.damaged-<date>" and the cache starts empty.
class CDDBCache
{
public:
    static QString defaultPath(); // ~/Library/Preferences/com.vintrel.dockling.cdaudio.cddb.cache.plist

    CDDBCache(std::mutex& lock, QString path = defaultPath());

    std::optional<QString> record(const QString& key);
    bool contains(const QString& key) { return record(key).has_value(); }
    // false when the key is already there or the file could not be written. A record that could
    // not be written is kept in memory, the user told once, and written with the next store.
    // A record that would make the file larger than its reader takes is not kept; the user is told
    // once, naming the limit, and the file stays as it is.
    bool store(const QString& key, const QString& record);

private:
    void reloadIfChanged();

    std::mutex& m_lock;
    QString m_path;
    QHash<QString, QString> m_records;
    QHash<QString, QString> m_unsaved;
    bool m_failureTold = false;
    bool m_fullTold = false;
    qint64 m_stampSize = -1;
    qint64 m_stampTime = -1;
    quint64 m_stampInode = 0;
};
