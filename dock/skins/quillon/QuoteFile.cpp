/*
 * Keeps one list of quotes in step with one file on disk, shared by its holders through forPath().
 * add() and remove() first call load(), change a copy of the list and hand it to write(), which
 * checks the bytes, saves them and only then takes over the list and emits changed(). A file stamp
 * tells whether the disk has moved on, and the watcher leads outside changes to
 * reloadIfChangedOnDisk().
 */
#include "QuoteFile.h"

#include "AtomicFile.h"
#include "BoundedFile.h"
#include "DamagedFiles.h"
#include "PropertyList.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QVariantList>

#include <algorithm>

std::shared_ptr<QuoteFile> QuoteFile::forPath(const QString& path)
{
    // Main thread only, as every dock.
    static QHash<QString, std::weak_ptr<QuoteFile>> stores;
    // Two spellings such as a//b and a/b share one store. The table holds weak pointers, so a
    // store ends with its last holder and a later call makes a new one.
    const QString key = QDir::cleanPath(path);
    if (std::shared_ptr<QuoteFile> held = stores.value(key).lock())
        return held;
    std::shared_ptr<QuoteFile> store(new QuoteFile(key));
    stores.insert(key, store);
    return store;
}

QuoteFile::QuoteFile(const QString& path) : m_path(path)
{
}

QuoteFile::~QuoteFile() = default;

std::optional<QByteArray> QuoteFile::encode(const QList<Quote>& quotes, QString* error)
{
    const auto refuse = [error](const QString& reason) -> std::optional<QByteArray> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (quotes.size() > QuoteManager::kMaxQuotes)
        return refuse(QObject::tr("The quotes file can hold at most %1 quotes.").arg(QuoteManager::kMaxQuotes));
    // An empty list fails here too, as any_of finds nothing in it.
    const bool usable = std::any_of(quotes.cbegin(), quotes.cend(),
                                    [](const Quote& q) { return !q.quote.trimmed().isEmpty(); });
    if (!usable)
        return refuse(QObject::tr("The quotes file has to keep at least one quote with text."));
    QVariantList list;
    list.reserve(quotes.size());
    for (const Quote& quote : quotes)
        list.append(QVariantMap{{QuoteManager::kQuoteKey, quote.quote}, {QuoteManager::kAuthorKey, quote.author}});
    std::optional<QByteArray> xml = PropertyList::toXml(list, error);
    if (!xml)
        return std::nullopt;
    if (xml->size() > QuoteManager::kMaxFileBytes) {
        return refuse(QObject::tr("The quotes file can hold at most %1 (%2 bytes); with this change it would take %3 bytes.")
                          .arg(BoundedFile::describeSize(QuoteManager::kMaxFileBytes))
                          .arg(QuoteManager::kMaxFileBytes)
                          .arg(xml->size()));
    }
    // Whatever else the reader asks of the file is asked of these very bytes.
    QString why;
    if (!QuoteManager::parseQuotes(*xml, &why))
        return refuse(QObject::tr("The quotes file would not be read back: %1.").arg(why));
    return xml;
}

bool QuoteFile::write(const QList<Quote>& quotes, QString* error)
{
    const std::optional<QByteArray> bytes = encode(quotes, error);
    if (!bytes)
        return false;
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath())) {
        if (error)
            *error = QObject::tr("The folder of %1 cannot be made.").arg(m_path);
        return false;
    }
    if (!AtomicFile::writeFile(m_path, *bytes, error))
        return false;
    // Stamped after the save, so the watcher's notice of this write finds the stamp equal and
    // reads nothing. The list comes last because changed() may call code that relies on the rest.
    m_stamp = FileStamp::of(m_path);
    watch();
    replaceList(quotes);
    return true;
}

void QuoteFile::replaceList(const QList<Quote>& quotes)
{
    // No signal for an equal list; save() passes m_quotes itself and ends here.
    if (quotes == m_quotes)
        return;
    m_quotes = quotes;
    emit changed();
}

bool QuoteFile::load(QString* error)
{
    // The folder has to exist before watch(), which skips a missing one.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    watch();
    // Taken before the read: if the file changes in between, the stamp is the older one and the
    // next check reads again.
    const FileStamp now = FileStamp::of(m_path);
    if (now.exists) {
        if (now == m_stamp)
            return true;
        QString reason;
        if (std::optional<QList<Quote>> read = QuoteManager::readQuotesFile(m_path, &reason)) {
            m_stamp = now;
            replaceList(*read);
            return true;
        }
        // Kept for the user, not overwritten: the built-in quotes take its place.
        const bool setAside = !DamagedFiles::setAside(m_path, reason).isEmpty();
        replaceList(QuoteManager::builtInQuotes());
        if (!setAside) {
            if (error)
                *error = QObject::tr("%1 cannot be read: %2").arg(m_path, reason);
            return false;
        }
    }
    // Reached when the file is missing or was set aside. A list held from earlier is written back;
    // only an empty one gives way to the built-in quotes.
    if (m_quotes.isEmpty())
        replaceList(QuoteManager::builtInQuotes());
    save();
    return true;
}

bool QuoteFile::reloadIfChangedOnDisk()
{
    const FileStamp now = FileStamp::of(m_path);
    if (!now.exists || now == m_stamp)
        return false;
    const std::optional<QList<Quote>> read = QuoteManager::readQuotesFile(m_path);
    if (!read)
        return false;
    // Moved only after a good read, so a file caught half-written is tried again next time.
    m_stamp = now;
    replaceList(*read);
    return true;
}

bool QuoteFile::add(const Quote& quote, QString* error)
{
    // A file that could not be read nor set aside is never written over.
    if (!load(error))
        return false;
    QList<Quote> next = m_quotes;
    // Kept as the file will give it back.
    next.append({PropertyList::storableText(quote.quote), PropertyList::storableText(quote.author)});
    return write(next, error);
}

bool QuoteFile::remove(int index, const std::optional<Quote>& shown, QString* error)
{
    if (!load(error))
        return false;
    // Reported as success, with nothing removed.
    if (m_quotes.size() < 2)
        return true;
    qsizetype at = index;
    // If shown was at 3 and another dock removed entry 1, position 3 no longer matches and indexOf
    // finds it at 2. With equal quotes, a matching index keeps the chosen one.
    if (shown && (at < 0 || at >= m_quotes.size() || m_quotes.at(at) != *shown))
        at = m_quotes.indexOf(*shown);
    if (at < 0 || at >= m_quotes.size())
        return true;
    QList<Quote> next = m_quotes;
    next.removeAt(at);
    return write(next, error);
}

bool QuoteFile::save(QString* error)
{
    return write(m_quotes, error);
}

void QuoteFile::watch()
{
    if (!m_watcher) {
        m_watcher = new QFileSystemWatcher(this);
        const auto changedOnDisk = [this] {
            // An atomic save elsewhere replaces the file, which drops the watch on it.
            watch();
            reloadIfChangedOnDisk();
        };
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, changedOnDisk);
        connect(m_watcher, &QFileSystemWatcher::fileChanged, this, changedOnDisk);
    }
    const QString folder = QFileInfo(m_path).absolutePath();
    // The folder is watched so that a missing file is noticed when it appears; the file itself for
    // edits in place.
    if (!m_watcher->directories().contains(folder) && QFileInfo(folder).isDir())
        m_watcher->addPath(folder);
    if (!m_watcher->files().contains(m_path) && QFileInfo(m_path).isFile())
        m_watcher->addPath(m_path);
}
