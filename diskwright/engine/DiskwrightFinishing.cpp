// Finishing an image: unmounting, converting to the chosen format, verifying and compressing.
#include "DiskwrightController.h"

#include "AppleDouble.h"
#include "HfsVolume.h"
#include "ImageRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <utility>

namespace {

// Besides choosing the progress text, this decides whether the finished image is verified:
// read/write images are not.
bool isRwFormat(const QString& title)
{
    return title == QLatin1String(".img-RW") || title == QLatin1String(".dmg-RW");
}

// ".dmg" and ".dmg.gz" both fall through to UDCO; the second differs only in being gzipped and
// moved afterwards.
QString conversionFormat(const QString& title)
{
    if (title == QLatin1String(".img"))
        return QStringLiteral("ROCo");
    if (title == QLatin1String(".img-RW"))
        return QStringLiteral("RdWr");
    if (title == QLatin1String(".dmg-RW"))
        return QStringLiteral("UDRW");
    return QStringLiteral("UDCO");
}

// The number after the first marker, read in the C locale; 0 when there is none.
double numberAfter(const QString& text, const QString& marker)
{
    const int at = text.indexOf(marker);
    if (at < 0)
        return 0.0;
    // The pattern is anchored at the start, so only a number directly after the marker counts.
    // "Savings 45.3%" gives 45.3, while "Savings unknown" gives 0.
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?"));
    const QRegularExpressionMatch match = number.match(text.mid(at + marker.size()).trimmed());
    return match.hasMatch() ? QLocale::c().toDouble(match.captured(0)) : 0.0;
}

} // namespace

// Turns the convert tool's output into the text shown to the user. A marker that is missing reads
// as 0, so output without a size is reported as 0.0 KB.
QString DiskwrightController::sizeReport(const QByteArray& output)
{
    const QString textOut = QString::fromLatin1(output);
    const double bytes = numberAfter(textOut, QStringLiteral("File size: "));
    const double savings = numberAfter(textOut, QStringLiteral("Savings "));
    double size = 0;
    QString unit;
    // Each unit starts at exactly one whole unit: 512000 bytes show as 500.0 KB, 1048576 as 1.0 MB
    // and 1610612736 as 1.5 GB.
    if (bytes / 1048576.0 < 1.0) {
        size = bytes / 1024.0;
        unit = text(QStringLiteral("KB"));
    } else if (bytes / 1073741824.0 < 1.0) {
        size = bytes / 1048576.0;
        unit = text(QStringLiteral("MB"));
    } else {
        size = bytes / 1073741824.0;
        unit = text(QStringLiteral("GB"));
    }
    // Shown in the user's locale; a saving that rounds to nothing is 0.0, never -0.0.
    const QLocale locale;
    auto shown = [&locale](double value) { return locale.toString(std::fabs(value) < 0.05 ? 0.0 : value, 'f', 1); };
    return text(QStringLiteral("Size: %1 %2\nSavings: %3%")).arg(shown(size), unit, shown(savings));
}

// Ejects the volume if it is still attached, converts the temporary image, deletes it, then
// verifies and, for .dmg.gz, compresses the result. It is entered from copyFiles at the end of a
// folder run, and again from dismissForce after a failed eject.
void DiskwrightController::unmountAndCompress(bool folderRun)
{
    const QString title = m_formatTitle;
    const bool gz = title == QLatin1String(".dmg.gz");
    const Busy running(*this);
    // The ending of a folder run, whichever way it goes.
    struct FolderRunEnd
    {
        DiskwrightController* c;
        bool folderRun;
        // Running this in a destructor covers the early return below as well as the normal end.
        // copyFiles leaves m_folderRunning set so that the run still counts as going on until this
        // point.
        ~FolderRunEnd()
        {
            if (folderRun)
                c->m_folderRunning = false;
        }
    } folderRunEnd{this, folderRun};
    // A name the volume cannot hold is found before the volume is touched: the image stays
    // mounted and pending, and the user can rename the item and try again.
    if (isAttached(m_disk)) {
        const QString mountPoint = getDiskName();
        const QString problem = mountPoint.isEmpty() ? QString() : HfsVolume::treeProblem(mountPoint);
        if (!problem.isEmpty()) {
            closeWaitSheet();
            alert(AlertKind::Critical, text(QStringLiteral("The volume cannot be written into the image.")), problem);
            return;
        }
    }
    m_finishing = true;
    // A folder run still has the sheet that createAndMount opened and goes on counting in it.
    if (!folderRun)
        beginWait(gz ? 7.0 : 6.0);
    // These outcomes do not stop the steps. They are remembered and reported after the wait sheet
    // has closed.
    bool verifyFailed = false;
    bool verifyCancelled = false;
    bool gzipFailed = false;
    bool moveFailed = false;
    // For .dmg.gz the intermediate .dmg is made in the temporary folder, and only the compressed
    // file is moved to the save folder. The other formats are converted straight into the save
    // folder.
    const QString workFolder = gz ? temporaryFolder() : m_saveDir;
    // The convert step is given the bare name, but the verify and gzip steps look for the result
    // under this full one.
    const QString resultName = m_imagename + (title == QLatin1String(".img") || title == QLatin1String(".img-RW") ? QStringLiteral(".img") : QStringLiteral(".dmg"));

    [&] {
        if (isAttached(m_disk)) {
            incrementWait();
            setWaitInfo(QStringLiteral("Flushing pending disk writes…"));
            runStep(m_tools.sync, {}, QString());
            incrementWait();
            setWaitInfo(QStringLiteral("Unmounting volume…"));
            const StepResult ejected = runStep(m_tools.diskimage, {QStringLiteral("eject"), m_disk}, QString());
            if (!ejected.succeeded()) {
                // The tool's last line says why (a folder that does not fit, a file it could not read).
                const QList<QByteArray> lines = ejected.error.trimmed().split('\n');
                m_forceReason = QString::fromUtf8(lines.last()).remove(QRegularExpression(QStringLiteral("^diskimage: "))).trimmed();
                closeWaitSheet();
                emit beepRequested();
                // The session is not reset here. m_disk and m_tempname must survive, because
                // dismissForce runs the finishing again with them and forceEject needs both.
                emit forceSheetRequested();
                return;
            }
        } else {
            // Stands in for the flush and unmount steps, so the bar arrives at the same place when
            // the volume was already ejected.
            incrementWait(2.0);
        }
        incrementWait();
        setWaitInfo(isRwFormat(title) ? QStringLiteral("Formatting image as read/write…") : QStringLiteral("Compressing image…"));
        // A .dmg.gz is opened as the .dmg beside it, which would take up this companion too.
        if (!removeStaleCompanion(m_saveDir + QLatin1Char('/') + resultName)) {
            closeWaitSheet();
            alert(AlertKind::Critical, text(QStringLiteral("Could not compress disk image.")),
                  text(QStringLiteral("A leftover \u201c._%1\u201d in the save folder could not be removed.")).arg(resultName));
            return;
        }
        const StepResult converted = runStep(m_tools.diskimage, {QStringLiteral("convert"), QStringLiteral("-format"), conversionFormat(title),
                                                                 m_tempname, QStringLiteral("-o"), m_imagename}, workFolder);
        if (!converted.succeeded()) {
            closeWaitSheet();
            alert(AlertKind::Critical, text(QStringLiteral("Could not compress disk image.")), QString());
            return;
        }
        // Agreements are added before the verify step, so that step reads the image with them in
        // it. An error text waiting in m_agreementError is shown after the steps.
        if (!m_agreeDataSource.rows().isEmpty()) {
            if (title == QLatin1String(".dmg"))
                writeAgreements(m_saveDir + QLatin1Char('/') + m_imagename + QStringLiteral(".dmg"), true);
            else if (title == QLatin1String(".img"))
                writeAgreements(m_saveDir + QLatin1Char('/') + m_imagename + QStringLiteral(".img"), false);
        }
        m_report = sizeReport(converted.output);
        emit formChanged();

        incrementWait();
        setWaitInfo(QStringLiteral("Cleaning temp files…"));
        if (!runStep(m_tools.rm, {m_tempname}, QString()).succeeded()) {
            closeWaitSheet();
            alert(AlertKind::Informational, text(QStringLiteral("Could not clean the temp file.")), QString());
            return;
        }
        incrementWait();
        if (!isRwFormat(title)) {
            setWaitInfo(QStringLiteral("Verifying image…"));
            const StepResult verified = runCancellableStep(m_tools.diskimage, {QStringLiteral("verify"), QStringLiteral("-progress"), resultName}, workFolder);
            // A cancelled step does not count as succeeded either, so it is separated here;
            // otherwise stopping the check would be reported as a corrupt image.
            verifyFailed = !verified.succeeded() && !verified.cancelled;
            verifyCancelled = verified.cancelled;
        }
        if (gz) {
            incrementWait();
            setWaitInfo(QStringLiteral("Gzipping image…"));
            // "--" keeps a name that begins with "-" a file name.
            gzipFailed = !runStep(m_tools.gzip, {QStringLiteral("--best"), QStringLiteral("--"), resultName}, workFolder).succeeded();
            // gzip replaces "Music.dmg" with "Music.dmg.gz", so there is something to move only
            // when it succeeded. If the move fails, the compressed file stays in the work folder
            // and the alert below names that folder.
            if (!gzipFailed)
                moveFailed = !runStep(m_tools.mv, {QStringLiteral("--"), resultName + QStringLiteral(".gz"),
                                                   m_saveDir + QLatin1Char('/') + m_imagename + QStringLiteral(".dmg.gz")},
                                      workFolder).succeeded();
        }
        incrementWait();
        setWaitInfo(QStringLiteral("Finished"));
        sessionReset();
        closeWaitSheet();
    }();

    // Every return inside the lambda arrives here, including the one that asks for the force
    // sheet, so m_finishing cannot stay set.
    m_finishing = false;
    // The exchange empties the member while handing its text to the alert, so the same error is
    // not shown again after the next run.
    if (!m_agreementError.isEmpty())
        alert(AlertKind::Critical, text(QStringLiteral("Could not write the licence agreements.")), std::exchange(m_agreementError, QString()));
    if (verifyFailed)
        alert(AlertKind::Critical, text(QStringLiteral("Verification failed.")),
              text(QStringLiteral("The disk image failed the verification process.  It may be corrupt.")));
    if (verifyCancelled)
        alert(AlertKind::Informational, text(QStringLiteral("Verification was cancelled.")),
              text(QStringLiteral("The disk image was made but not verified.")));
    if (gzipFailed)
        alert(AlertKind::Critical, text(QStringLiteral("Could not gzip image.")), QString());
    if (moveFailed)
        alert(AlertKind::Critical, text(QStringLiteral("Could not move image.")),
              text(QStringLiteral("The image was left in %1.")).arg(workFolder));
    m_waitValue = 0;
    m_waitDeterminate = false;
    emit waitChanged();
}

// Returns false only when a leftover companion exists and cannot be deleted. If the image itself
// exists, the companion may belong to it and is left alone.
bool DiskwrightController::removeStaleCompanion(const QString& imagePath)
{
    // The image does not exist yet, so a companion of its name belongs to an earlier one.
    if (QFileInfo::exists(imagePath) || QFileInfo(imagePath).isSymLink())
        return true;
    const QString companion = AppleDouble::companionPath(imagePath);
    if (!QFileInfo::exists(companion) && !QFileInfo(companion).isSymLink())
        return true;
    return QFile::remove(companion);
}

// Starts the finishing from the top. Passing false makes it open a wait sheet of its own, even if
// the failed eject came at the end of a folder run, because that sheet has been closed.
void DiskwrightController::dismissForce()
{
    unmountAndCompress(false);
}

// Runs neither the eject nor the rm step, unlike forceEject.
void DiskwrightController::forceAbort()
{
    sessionReset();
}

// Gives up the session: the volume is forced off and the temporary image is deleted without being
// converted. Each way out ends in sessionReset, after the alert.
void DiskwrightController::forceEject()
{
    const Busy running(*this);
    beginWait(3.0);
    setWaitInfo(QStringLiteral("Forcing volume to unmount…"));
    incrementWait();
    // When even the forced eject fails, the temporary image is not deleted, since the volume may
    // still be using it.
    if (!runStep(m_tools.diskimage, {QStringLiteral("eject"), QStringLiteral("-force"), m_disk}, QString()).succeeded()) {
        closeWaitSheet();
        alert(AlertKind::Informational, text(QStringLiteral("Cannot eject volume.")),
              text(QStringLiteral("Session has been aborted anyways.  Please start again.")));
        sessionReset();
        return;
    }
    setWaitInfo(QStringLiteral("Cleaning up session…"));
    incrementWait();
    if (!runStep(m_tools.rm, {m_tempname}, QString()).succeeded()) {
        closeWaitSheet();
        alert(AlertKind::Informational, text(QStringLiteral("Volume was ejected.")), QString());
        sessionReset();
        return;
    }
    setWaitInfo(QStringLiteral("Finished"));
    incrementWait();
    closeWaitSheet();
    alert(AlertKind::Informational, text(QStringLiteral("Session has been aborted.")),
          text(QStringLiteral("The volume was ejected and the session was cleaned.")));
    sessionReset();
}
