// Making an image from a folder: sized from the folder, filled once the volume is mounted.
#include "DiskwrightController.h"

#include "AtomicFile.h"
#include "Formatters.h"
#include "HfsVolume.h"
#include "ImageRegistry.h"
#include "NotificationCenter.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTimer>
#include <sys/stat.h>

namespace {

// Left out of an image made from a folder or disk: the old system's own bookkeeping.
const QStringList& copySkipped()
{
    static const QStringList names = {QStringLiteral(".Trashes"), QStringLiteral("Desktop DB"), QStringLiteral("Desktop DF")};
    return names;
}

// Copies one file or a whole folder and returns false if anything in it failed. Links, and entries
// that are neither files nor folders, count as failures. The link test comes first because isDir()
// and isFile() follow links.
bool copyTree(const QString& source, const QString& destination)
{
    const QFileInfo info(source);
    if (info.isSymLink())
        return false;
    if (info.isDir()) {
        if (!QDir().mkdir(destination))
            return false;
        bool ok = true;
        const QFileInfoList entries = QDir(source).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        // The copy stands to the left of "&& ok", so it still runs after an earlier entry has
        // failed; the other way round, the first failure would skip the rest.
        for (const QFileInfo& entry : entries)
            ok = copyTree(entry.filePath(), destination + QLatin1Char('/') + entry.fileName()) && ok;
        return ok;
    }
    return info.isFile() && AtomicFile::copyFile(source, destination);
}

} // namespace

// Counts a megabyte as 1000000 bytes and adds one, which leaves room to spare: 50000000 bytes give
// 51. A folder of 2000000 bytes comes to 3 and is raised to 4, the least createAndMount accepts.
// Links count with their own size because lstat does not follow them.
double DiskwrightController::getPathSize(const QString& path)
{
    qint64 bytes = 0;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        struct stat st;
        if (::lstat(QFile::encodeName(entry).constData(), &st) == 0)
            bytes += qint64(st.st_size);
    }
    const double megabytes = double(bytes) / 1000000.0 + 1.0;
    return megabytes < 4.0 ? 4.0 : megabytes;
}

// Empty when the image is not attached, which callers must check before building a path from it.
QString DiskwrightController::getDiskName() const
{
    const std::optional<Attachment> attachment = ImageRegistry().find(m_disk);
    return attachment ? attachment->mountPoint : QString();
}

void DiskwrightController::createImageFromFolder(const QString& folder)
{
    if (folder.isEmpty() || busy())
        return;
    // Every name is checked before anything is made, so a folder the volume cannot hold leaves
    // nothing behind.
    const QString problem = HfsVolume::treeProblem(folder, copySkipped());
    if (!problem.isEmpty()) {
        alert(AlertKind::Critical, text(QStringLiteral("The folder cannot be made into an image.")), problem);
        return;
    }
    m_globalPath = folder;
    m_folderRunning = true;
    // cleanPath drops a trailing slash; without it "/Users/Shared/Music/" would give an empty name
    // instead of "Music".
    const QString name = QFileInfo(QDir::cleanPath(folder)).fileName();
    m_imageField = name;
    m_volField = name;
    m_sizeField = IntegerFormatter::stringForObjectValue(getPathSize(folder));
    emit formChanged();
    // The observer must be in place before createAndMount runs, since that call schedules the
    // notice that starts the copying.
    NotificationCenter::defaultCenter().addObserver(this, didMountNotification(), nullptr, [this](const Notification&) { copyFiles(); });
    m_observingMounts = true;
    createAndMount(true);
}

// Called on refusal, on failure and after copying. The flag ensures the observer is removed only
// once, so a repeated call does no more than clear the fields again.
void DiskwrightController::endFolderRun()
{
    if (m_observingMounts)
        NotificationCenter::defaultCenter().removeObserver(this, didMountNotification(), nullptr);
    m_observingMounts = false;
    m_globalPath.clear();
    m_folderRunning = false;
}

void DiskwrightController::copyFiles()
{
    // Taken as a copy because endFolderRun clears m_globalPath.
    const QString source = m_globalPath;
    const QFileInfoList entries = QDir(source).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    const QString mountPoint = getDiskName();
    setWaitInfo(QStringLiteral("Copying files…"));
    if (mountPoint.isEmpty()) {
        closeWaitSheet();
        alert(AlertKind::Critical, text(QStringLiteral("Can't find mounted volume.")),
              text(QStringLiteral("Could not find mounted volume of the disk image.")));
    } else {
        bool failed = false;
        for (const QFileInfo& entry : entries) {
            // Only names at the top of the folder are compared here; copyTree applies no such
            // filter further down.
            if (copySkipped().contains(entry.fileName()))
                continue;
            if (!copyTree(entry.filePath(), mountPoint + QLatin1Char('/') + entry.fileName()))
                failed = true;
        }
        if (failed) {
            closeWaitSheet();
            alert(AlertKind::Critical, text(QStringLiteral("Copy error.")),
                  text(QStringLiteral("Some or all of the files could not be copied.")));
        } else {
            // The finishing starts from a timer, after endFolderRun below has removed the
            // observer. After a copy error it is not scheduled at all, and the volume stays
            // mounted.
            QTimer::singleShot(m_folderFinishMs, this, [this] { unmountAndCompress(true); });
        }
        endFolderRun();
        // The run goes on until the finishing has ended.
        m_folderRunning = !failed;
        return;
    }
    endFolderRun();
}
