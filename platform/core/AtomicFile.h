#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// The one way the suite writes a user's file. The bytes go to a temporary file beside the
// target; every write, the fsync and the close are checked, and only then is the temporary
// renamed over the target (and the folder synced). On any failure the old file is untouched,
// the temporary is removed and errorString() holds the system's reason.
//
// Where the file system offers unnamed files (O_TMPFILE) the temporary has no name until the
// commit links it beside the target and renames it over: a process killed while writing leaves
// nothing. Elsewhere it is named ".<name>.desksuite-save-XXXXXX" and carries the sticky bit as the
// suite's mark until the commit.
//
// A backup path, when set, receives the old file only after the new one is complete: the old
// contents are linked (or copied) aside first and the previous backup is replaced only once the
// new file is in place. A backup that cannot be made is logged and does not stop the save.
//
// A symbolic link at the target is written through; the target keeps its permissions. A target
// or a folder its owner made read-only (or that this user may not write) is refused, never
// replaced, even for root. Opening removes the named temporaries that an earlier save of the same
// file left behind when it was killed: only names with both marks, only this user's, and only
// older than this save; a user's file of a like name is never taken for one.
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
    // (the commit syncs and renames what the tool left there). For an unnamed file it is
    // "/proc/<pid>/fd/<n>", which this process and its children of the same user can open.
    QString temporaryPath() const;
    // "<file>: <the system's reason>" after a failure.
    QString errorString() const { return m_error; }

    // Whether open() refuses the file at path as protected, or its folder (links followed).
    static bool isProtected(const QString& path);

    // open + write + commit in one call; the error names the file and the reason.
    static bool writeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                          const QString& backupPath = QString());
    // Copies a regular file's contents the same way; the copy gets the source's permissions.
    // Without replaceExisting the copy never takes the place of something at `to`.
    static bool copyFile(const QString& from, const QString& to, QString* error = nullptr,
                         bool replaceExisting = true);

    // For tests: while one lives, every AtomicFile fails at the given step with the given errno,
    // as a full disk would (a write fails after half its bytes went out); faults at different steps
    // can live together. At Unnamed the file system offers no unnamed files, so the named
    // temporary is used.
    enum class Step { Open, Write, Sync, Rename, Unnamed };
    class FaultForTesting
    {
    public:
        explicit FaultForTesting(Step step, int error = 28 /* ENOSPC */);
        ~FaultForTesting();
        FaultForTesting(const FaultForTesting&) = delete;
        FaultForTesting& operator=(const FaultForTesting&) = delete;

    private:
        Step m_step;
    };

private:
    bool fail(const QString& what, int error);
    QString m_path;       // as given
    QString m_target;     // symbolic links resolved
    QString m_backupPath;
    QByteArray m_prefix;   // ".<name>.desksuite-save-"
    QByteArray m_tempName; // the named temporary; for an unnamed file, its name during the commit
    int m_fd = -1;
    bool m_unnamed = false;
    mode_t m_mode = 0600;  // what the file gets at the commit
    qint64 m_written = 0;
    bool m_failed = false;
    bool m_replaceExisting = true;
    QString m_error;
};
