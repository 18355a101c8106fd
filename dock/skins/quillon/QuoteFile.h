#pragma once

#include "FileStamp.h"
#include "QuoteManager.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QFileSystemWatcher;

// The user's quotes file, held once for every dock that shows it. Its list follows the file:
// the file is watched, and looked at again before every change, so no dock writes a list older
// than the file. A change is written only when the reader will take the file back.
class QuoteFile : public QObject
{
    Q_OBJECT
public:
    using Quote = QuoteManager::Quote;

    // The one store of that file while any dock holds it.
    static std::shared_ptr<QuoteFile> forPath(const QString& path);
    ~QuoteFile() override;

    QString path() const { return m_path; }
    const QList<Quote>& quotes() const { return m_quotes; }

    // Brings the list in line with the file: reads it when it changed since, sets aside one that
    // cannot be read (the built-in quotes take its place) and writes the list when it is missing.
    // False (the reason in error) only when an unreadable file could not be set aside.
    bool load(QString* error = nullptr);
    // Reads the file again when it changed on disk; one that is missing or cannot be read (a save
    // in progress elsewhere) leaves the list alone until the next load.
    bool reloadIfChangedOnDisk();

    // Both take the file as it is now and write it with the one change; on refusal or failure
    // (the reason in error) the file and the list stay as they were.
    bool add(const Quote& quote, QString* error = nullptr);
    // Removes the quote at index when it is still `shown` there, else `shown` wherever it now
    // is; nothing when it is gone or fewer than two quotes are held.
    bool remove(int index, const std::optional<Quote>& shown, QString* error = nullptr);
    bool save(QString* error = nullptr);

    // The file's bytes for the list, or nothing with the limit it breaks: what is written is
    // always what the reader accepts.
    static std::optional<QByteArray> encode(const QList<Quote>& quotes, QString* error = nullptr);

signals:
    // The list changed: a dock wrote the file, or another program did.
    void changed();

private:
    explicit QuoteFile(const QString& path);
    bool write(const QList<Quote>& quotes, QString* error);
    void replaceList(const QList<Quote>& quotes);
    void watch();

    QString m_path;
    QList<Quote> m_quotes;
    // The file the list came from or was written to; a missing one when neither happened yet.
    FileStamp m_stamp;
    QFileSystemWatcher* m_watcher = nullptr;
};
