#pragma once

#include <QByteArray>
#include <QString>

// The one way the suite writes a user's file. The bytes go to a temporary file beside the
// target; every write, the fsync and the close are checked, and only then is the temporary
// renamed over the target (and the folder synced). On any failure the old file is untouched,
// the temporary is removed and errorString() holds the system's reason.
//
// A backup path, when set, receives the old file only after the new one is complete: the old
// contents are linked (or copied) aside first and the previous backup is replaced only once the
// new file is in place. A backup that cannot be made is logged and does not stop the save.
//
// A symbolic link at the target is written through; the target keeps its permissions. A target
// its owner made read-only (or that this user may not write) is refused, never replaced.
// Opening removes the hidden temporaries ".<name>.tmp-XXXXXX" that an earlier save of the same
// file left behind when it was killed (only this user's, and only older than this save).
class AtomicFile
{
public:
    explicit AtomicFile(const QString& path);
    ~AtomicFile(); // discards what is not committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void setBackupPath(const QString& path) { m_backupPath = path; }
    // Off: the commit claims the name only while nothing is there (a file, link or folder that
    // appeared meanwhile makes it fail with EEXIST and stays as it is); links are not followed.
    void setReplaceExisting(bool replace) { m_replaceExisting = replace; }

    bool open();
    bool write(const char* data, qsizetype size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    // Replaces bytes already written (from offset on, within what was written).
    bool writeAt(qint64 offset, const char* data, qsizetype size);
    bool commit();
    void discard();

    QString path() const { return m_path; }
    // The file being written, from open() to commit(), for a tool that writes it by its path
    // (the commit syncs and renames what the tool left there).
    QString temporaryPath() const;
    // "<file>: <the system's reason>" after a failure.
    QString errorString() const { return m_error; }

    // Whether open() refuses the file at path as protected (links followed).
    static bool isProtected(const QString& path);

    // open + write + commit in one call; the error names the file and the reason.
    static bool writeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                          const QString& backupPath = QString());
    // Copies a regular file's contents the same way; the copy gets the source's permissions.
    // Without replaceExisting the copy never takes the place of something at `to`.
    static bool copyFile(const QString& from, const QString& to, QString* error = nullptr,
                         bool replaceExisting = true);

    // For tests: while one lives, every AtomicFile fails at the given step with the given errno,
    // as a full disk would (a write fails after half its bytes went out).
    enum class Step { Open, Write, Sync, Rename };
    class FaultForTesting
    {
    public:
        explicit FaultForTesting(Step step, int error = 28 /* ENOSPC */);
        ~FaultForTesting();
        FaultForTesting(const FaultForTesting&) = delete;
        FaultForTesting& operator=(const FaultForTesting&) = delete;
    };

private:
    bool fail(const QString& what, int error);
    QString m_path;       // as given
    QString m_target;     // symbolic links resolved
    QString m_backupPath;
    QByteArray m_tempName;
    int m_fd = -1;
    qint64 m_written = 0;
    bool m_failed = false;
    bool m_replaceExisting = true;
    QString m_error;
};
