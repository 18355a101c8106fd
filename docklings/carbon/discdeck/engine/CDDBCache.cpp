/*
 * Keeps disc records in a property list file, with a copy in memory that is refreshed when the
 * file's size, time or inode changes. Both record() and store() take the shared lock and then
 * reload before they look anything up. A store writes the whole table again, together with records
 * left over from earlier failed writes.
 */
#include "CDDBCache.h"

#include "AtomicFile.h"
#include "DamagedFiles.h"
#include "LibraryPaths.h"
#include "PropertyList.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QVariantMap>

#include <sys/stat.h>
#include <utility>

QString CDDBCache::defaultPath()
{
    return LibraryPaths::library() + QStringLiteral("/Preferences/com.vintrel.dockling.cdaudio.cddb.cache.plist");
}

CDDBCache::CDDBCache(std::mutex& lock, QString path) : m_lock(lock), m_path(std::move(path)) {}

// The caller must hold m_lock. Only m_records is rebuilt here; m_unsaved stays, since its entries
// are not in the file yet.
void CDDBCache::reloadIfChanged()
{
    struct stat info{};
    // A file that cannot be examined counts as an empty cache, and the reset stamp makes the next
    // one that appears be read.
    if (::stat(QFile::encodeName(m_path).constData(), &info) != 0) {
        m_records.clear();
        m_stampSize = m_stampTime = -1;
        m_stampInode = 0;
        return;
    }
    // Whole nanoseconds, so two writes within one second still differ: 2 s and 5 ns give
    // 2000000005.
    const qint64 time = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    if (info.st_size == m_stampSize && time == m_stampTime && quint64(info.st_ino) == m_stampInode)
        return;
    // The stamp is taken before the file is read. A change that lands in between then shows as a
    // new stamp at the next call.
    m_stampSize = info.st_size;
    m_stampTime = time;
    m_stampInode = quint64(info.st_ino);
    m_records.clear();
    QString reason;
    const std::optional<QVariant> plist = PropertyList::read(m_path, &reason);
    if (!plist || plist->typeId() != QMetaType::QVariantMap) {
        // Kept for the user and started anew: a rewrite from the empty table would drop every
        // other disc's titles.
        DamagedFiles::setAside(m_path, plist ? QStringLiteral("it holds no dictionary") : reason);
        m_stampSize = m_stampTime = -1;
        m_stampInode = 0;
        return;
    }
    const QVariantMap map = plist->toMap();
    for (auto it = map.begin(); it != map.end(); ++it)
        if (it.value().typeId() == QMetaType::QString)
            m_records.insert(it.key(), it.value().toString());
}

std::optional<QString> CDDBCache::record(const QString& key)
{
    std::lock_guard<std::mutex> guard(m_lock);
    reloadIfChanged();
    auto it = m_records.constFind(key);
    if (it != m_records.constEnd())
        return it.value();
    // A record whose write failed is still found for as long as this object lives.
    it = m_unsaved.constFind(key);
    if (it != m_unsaved.constEnd())
        return it.value();
    return std::nullopt;
}

bool CDDBCache::store(const QString& key, const QString& record)
{
    std::lock_guard<std::mutex> guard(m_lock);
    reloadIfChanged();
    if (m_records.contains(key) || m_unsaved.contains(key))
        return false;
    m_unsaved.insert(key, record);
    QVariantMap map;
    for (auto it = m_records.begin(); it != m_records.end(); ++it)
        map.insert(it.key(), it.value());
    for (auto it = m_unsaved.begin(); it != m_unsaved.end(); ++it)
        map.insert(it.key(), it.value());
    // The table is turned into XML before the disk is touched, so a refusal leaves the old file
    // whole.
    QString error;
    const std::optional<QByteArray> xml = PropertyList::toXml(map, &error);
    if (!xml) {
        // A cache past the reader's bounds would be set aside at the next read, every disc's
        // titles with it: this record is not kept.
        m_unsaved.remove(key);
        if (!std::exchange(m_fullTold, true))
            DamagedFiles::report(QObject::tr("The CD lookup cache is full: the titles of this disc were not kept, as %1.").arg(error));
        return false;
    }
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    if (!AtomicFile::writeFile(m_path, *xml, &error)) {
        // Told once for a run of failures; the next successful save arms the message again. The
        // record stays in m_unsaved, so storing the same key again returns false without a new
        // attempt, and a store of another key writes both.
        if (!std::exchange(m_failureTold, true))
            DamagedFiles::report(QObject::tr("The CD lookup cache could not be saved. %1").arg(error));
        return false;
    }
    m_failureTold = false;
    m_records.insert(m_unsaved);
    m_unsaved.clear();
    m_stampSize = -1; // read our own file again next time: cheap, and keeps the stamp true
    return true;
}
