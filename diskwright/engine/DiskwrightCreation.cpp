// Creating an image: the checks, the blank image, its HFS volume and the first mount.
#include "DiskwrightController.h"

#include "Formatters.h"
#include "HfsVolume.h"
#include "ImageRegistry.h"
#include "NotificationCenter.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace {

// Both .img titles share one extension. Every other title gives ".dmg", including ".dmg.gz",
// because gzip runs only after the image has been converted.
QString temporaryExtension(const QString& title)
{
    return title == QLatin1String(".img") || title == QLatin1String(".img-RW") ? QStringLiteral(".img") : QStringLiteral(".dmg");
}

} // namespace

// The plain name is tried first, so "Music" with ".dmg" gives "Musictemp.dmg"; after that a random
// number goes before "temp" until a name is free. The link test is needed because exists() follows
// links and reports a dangling one as absent.
QString DiskwrightController::chooseTempName(const QString& extension)
{
    const QString folder = temporaryFolder();
    QString name = folder + QLatin1Char('/') + m_imagename + QStringLiteral("temp") + extension;
    while (QFileInfo::exists(name) || QFileInfo(name).isSymLink())
        name = folder + QLatin1Char('/') + m_imagename + QString::number(std::rand()) + QStringLiteral("temp") + extension;
    return name;
}

// The first line with a non-zero device number decides. It is returned only when the registry ties
// that device to this image; otherwise the result is empty and later lines are not tried. Callers
// treat empty as failure, so another image's device does not end up in m_disk and get formatted.
QString DiskwrightController::deviceFromOutput(const QByteArray& output, const QString& image)
{
    const QStringList lines = QString::fromLatin1(output).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (ImageRegistry::deviceNumber(line) == 0)
            continue;
        const std::optional<Attachment> attachment = ImageRegistry().find(line);
        // Both paths are made absolute, so a relative spelling of the same file still compares
        // equal.
        if (attachment && QFileInfo(attachment->image).absoluteFilePath() == QFileInfo(image).absoluteFilePath())
            return line;
        return QString();
    }
    return QString();
}

// A device string left in m_disk proves nothing by itself, so the registry is asked on each call.
// A volume the user has ejected meanwhile counts as detached.
bool DiskwrightController::isAttached(const QString& device) const
{
    return !device.isEmpty() && ImageRegistry().find(device).has_value();
}

// Checks the form, then creates, attaches, formats, ejects and reattaches a temporary image. On
// success the volume is left mounted and pending; unmountAndCompress later builds the final file
// from m_tempname and m_imagename, which is why both are members.
void DiskwrightController::createAndMount(bool folderRun)
{
    const QString volume = m_volField;
    m_imagename = m_imageField;
    m_report.clear();
    emit formChanged();
    const QString extension = temporaryExtension(m_formatTitle);
    const bool gz = m_formatTitle == QLatin1String(".dmg.gz");
    const QString caution = text(QStringLiteral("Please choose a different name for your disk image."));
    // A folder run has already registered its mount observer by now, so each refusal must also end
    // that run or the observer would stay behind.
    auto refuse = [&](const QString& title, const QString& message) {
        alert(AlertKind::Caution, title, message);
        if (folderRun)
            endFolderRun();
    };

    // The .dmg.gz format has ".dmg" as its extension here, so it is left out and tested under its
    // full name below. An existing "Music.dmg" therefore does not block making "Music.dmg.gz".
    if (!gz && QFileInfo::exists(m_saveDir + QLatin1Char('/') + m_imagename + extension))
        return refuse(text(QStringLiteral("%1%2 already exists.")).arg(m_imagename, extension), caution);
    if (gz && QFileInfo::exists(m_saveDir + QLatin1Char('/') + m_imagename + QStringLiteral(".dmg.gz")))
        return refuse(text(QStringLiteral("%1.dmg.gz already exists.")).arg(m_imagename), caution);
    if (m_imagename.isEmpty() || volume.isEmpty() || m_sizeField.isEmpty())
        return refuse(text(QStringLiteral("Please fill in all fields.")),
                      text(QStringLiteral("Please check that you have filled in all three fields.")));
    // Whole names: they become file names and the HFS volume name.
    if (!NameFormatter::isPartialStringValid(m_imagename) || m_imagename.toUtf8().size() > 200 || volume.contains(QLatin1Char('|')))
        return refuse(text(QStringLiteral("Invalid name.")),
                      text(QStringLiteral("Names cannot contain \"/\", \"|\", \".\" or \":\", and a volume name holds at most 27 characters.")));
    if (const std::optional<QString> why = HfsVolume::volumeNameProblem(volume))
        return refuse(text(QStringLiteral("Invalid name.")), HfsVolume::cannotStore(volume, *why));
    QVariant sizeValue;
    // Unreadable text stays in the field for the person to mend; it is never taken as 0.
    if (!IntegerFormatter::getObjectValue(&sizeValue, m_sizeField))
        return refuse(text(QStringLiteral("The volume size cannot be read.")), unreadableSize(m_sizeField));
    const float size = float(IntegerFormatter::floatValue(sizeValue));
    // The run stops here even though the field is corrected: 3.5 is refused, the field then shows
    // 4, and the user has to start again.
    if (size < 4.0f) {
        refuse(text(QStringLiteral("Volume size is too small.")), text(QStringLiteral("The volume size must be 4MB or greater.")));
        m_sizeField = IntegerFormatter::stringForObjectValue(4.0);
        emit formChanged();
        return;
    }
    if (double(size) > double(HfsVolume::kMaxBytes / 1048576)) {
        refuse(text(QStringLiteral("Volume size is too large.")), text(QStringLiteral("HFS volumes hold at most 2048MB.")));
        m_sizeField = IntegerFormatter::stringForObjectValue(double(HfsVolume::kMaxBytes / 1048576));
        emit formChanged();
        return;
    }
    // With an empty folder, chooseTempName would build a path directly under the root, such as
    // "/Musictemp.dmg".
    if (temporaryFolder().isEmpty())
        return refuse(text(QStringLiteral("Could not open %1.dmg.")).arg(m_imagename),
                      text(QStringLiteral("The temporary folder could not be made.")));
    m_tempname = chooseTempName(extension);
    m_disk.clear();
    const Busy running(*this);

    setInputsEnabled(false);
    // Six matches the incrementWait calls on the way to a mounted volume. A folder run gets a
    // longer scale because copying and finishing carry on in the same wait sheet.
    beginWait(folderRun ? 11.0 : 6.0);
    incrementWait();
    const QString imageTitle = m_imagename;
    bool ok = false;
    // The steps sit in a lambda called at once, so a return on failure leaves only the steps and
    // the common clean-up below still runs. Only the last line sets ok.
    [&] {
        setWaitInfo(QStringLiteral("Creating image…"));
        const QString megabytes = QString::asprintf("%f", double(size));
        if (!runStep(m_tools.diskimage, {QStringLiteral("create"), QStringLiteral("-megabytes"), megabytes, m_tempname,
                                         QStringLiteral("-layout"), QStringLiteral("NONE"), QStringLiteral("-zeroImage")},
                     m_saveDir).succeeded()) {
            closeWaitSheet();
            alert(AlertKind::Critical, text(QStringLiteral("Could not open %1.dmg.")).arg(imageTitle),
                  text(QStringLiteral("Please check that you have permissions to save the file or that the file doesn't already exist.")));
            return;
        }
        const QString mountTitle = text(QStringLiteral("Could not mount %1.dmg.")).arg(imageTitle);
        const QString mountMessage = text(QStringLiteral("Could not mount the image."));
        incrementWait();
        setWaitInfo(QStringLiteral("Preparing for initialization…"));
        // The new image has no file system yet, so it is attached as a bare device for the format
        // step.
        const StepResult attached = runStep(m_tools.diskimage, {QStringLiteral("attach"), QStringLiteral("-nomount"), m_tempname}, m_saveDir);
        if (!attached.succeeded()) {
            closeWaitSheet();
            alert(AlertKind::Critical, mountTitle, mountMessage);
            return;
        }
        incrementWait();
        setWaitInfo(QStringLiteral("Looking for device…"));
        m_disk = deviceFromOutput(attached.output, m_tempname);
        if (m_disk.isEmpty()) {
            closeWaitSheet();
            alert(AlertKind::Critical, mountTitle, mountMessage);
            return;
        }
        incrementWait();
        setWaitInfo(QStringLiteral("Formatting volume as Apple HFS…"));
        // Formatting and ejecting both run before either result is examined, so the device is let
        // go even when formatting failed.
        const bool formatted = runStep(m_tools.diskimage, {QStringLiteral("format"), QStringLiteral("-v"), volume, m_disk}, QString()).succeeded();
        incrementWait();
        setWaitInfo(QStringLiteral("Preparing volume…"));
        const bool ejected = runStep(m_tools.diskimage, {QStringLiteral("eject"), m_disk}, QString()).succeeded();
        if (!formatted || !ejected) {
            closeWaitSheet();
            alert(AlertKind::Critical, text(QStringLiteral("Could not format disk image.")), QString());
            return;
        }
        incrementWait();
        setWaitInfo(QStringLiteral("Mounting volume…"));
        const StepResult mounted = runStep(m_tools.diskimage, {QStringLiteral("attach"), m_tempname}, m_saveDir);
        // The second attach may give a different device, so m_disk is read again instead of
        // keeping the one that was formatted.
        m_disk = mounted.succeeded() ? deviceFromOutput(mounted.output, m_tempname) : QString();
        if (m_disk.isEmpty()) {
            closeWaitSheet();
            alert(AlertKind::Critical, mountTitle, mountMessage);
            return;
        }
        ok = true;
    }();

    if (!ok) {
        // A failed run returns the window to idle; the temporary image stays for inspection and
        // the next run picks another name.
        setInputsEnabled(true);
        if (folderRun)
            endFolderRun();
        return;
    }
    m_diskPending = true;
    m_edited = true;
    emit stateChanged();
    QTimer::singleShot(folderRun ? 0 : m_enableButtonMs, this, &DiskwrightController::enableButton);
    if (folderRun) {
        // Announced after this action has returned, as a mount notice arrives later.
        QTimer::singleShot(0, this, [this] {
            // This reaches copyFiles through the observer that createImageFromFolder registered.
            // copyFiles looks up the mount point itself and does not read it from the notice.
            NotificationCenter::defaultCenter().postNotification(didMountNotification(), this, {{QStringLiteral("mountPoint"), getDiskName()}});
        });
        // The wait sheet is left open on purpose, since copyFiles goes on reporting in it.
        return;
    }
    closeWaitSheet();
    if (m_showAlert)
        emit afterCreateAlertRequested();
}
