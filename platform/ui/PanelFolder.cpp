/*
 * Holds one folder for the life of the process, shared by all callers of start() and remember().
 */
#include "PanelFolder.h"

#include "LibraryPaths.h"

#include <QFileInfo>

namespace {

QString& lastFolder()
{
    static QString folder;
    return folder;
}

} // namespace

namespace PanelFolder {

QString start()
{
    const QString last = lastFolder();
    // The folder may have been deleted since it was noted.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    return LibraryPaths::home();
}

void remember(const QString& chosenPath)
{
    if (chosenPath.isEmpty())
        return;
    const QFileInfo info(chosenPath);
    // A path not yet on disk counts as a file: "/a/b.rtf" notes "/a".
    lastFolder() = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
}

void reset()
{
    lastFolder().clear();
}

} // namespace PanelFolder
