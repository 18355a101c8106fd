#pragma once

#include "FileStamp.h"

#include <QString>

// The file a document last read or wrote, as it was then, so that a save can tell whether another
// program changed, replaced, renamed or removed it since.
//
// A file renamed within its folder (as file managers rename) is found again by its inode and
// followed. One moved elsewhere, into the trash or deleted is gone: following it across folders
// would save into the trash. Only a name with nothing behind it is looked for elsewhere: a file
// at the name that is not the one read (another program's save, an editor's backup by rename)
// has changed, whatever happened to the old one.
class DocumentOnDisk
{
public:
    enum class State {
        Unchanged, // the same file with the same size and time (possibly renamed)
        Changed,   // written since, or replaced by another file
        Gone,      // nothing at the name, and not renamed within its folder
    };
    struct Check
    {
        State state = State::Unchanged;
        QString path; // where the file is now: the name asked about, or the name it was renamed to
    };

    // Takes the stamp of the file at path (following links); nothing is remembered when there is none.
    void remember(const QString& path) { remember(FileStamp::of(path)); }
    void remember(const FileStamp& stamp) { m_stamp = stamp; }
    void forget() { m_stamp = {}; }
    bool isKnown() const { return m_stamp.exists; }

    // Where the file remembered stands now, for a document whose file name is path. A document that
    // read and wrote nothing has nothing to lose: Unchanged.
    Check check(const QString& path) const;

private:
    // Same size and time of last change of content; the time of last change of status moves with
    // a rename or a new link, which leave the content alone.
    bool sameContent(const FileStamp& now) const;
    QString renamedWithinFolder(const QString& path) const;

    FileStamp m_stamp;
};
