// Mounting images, with their licence prompt.
#include "DiskwrightController.h"

#include "AppleDouble.h"
#include "ImageResources.h"
#include "LicenceResources.h"
#include "ToolRunner.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

namespace {

const QByteArray kAttached = QByteArrayLiteral("/dev/disk");
// The attach tool asks this on its error stream once the licence text is out.
const QByteArray kQuestion = QByteArrayLiteral("Agree Y/N?");

} // namespace

// Decompresses a .dmg.gz beside itself; the compressed file is moved to a free name first when the
// image's name is taken, and kept until the image verified. Empty when gzip failed.
std::optional<QString> DiskwrightController::decompress(const QString& given)
{
    QString path = given;
    auto present = [](const QString& p) { return QFileInfo::exists(p) || QFileInfo(p).isSymLink(); };
    // The image is new, so a companion of its name is an earlier image's: its licence must not be
    // adopted, and the file is not ours to remove.
    auto taken = [&present](const QString& image) { return present(image) || present(AppleDouble::companionPath(image)); };
    if (taken(path.chopped(3))) {
        const QString stem = path.chopped(7);
        int n = 1;
        while (taken(stem + QStringLiteral(" %1.dmg").arg(n)) || present(stem + QStringLiteral(" %1.dmg.gz").arg(n)))
            ++n;
        const QString moved = stem + QStringLiteral(" %1.dmg.gz").arg(n);
        // -n: a file that appeared meanwhile is never replaced.
        runStep(m_tools.mv, {QStringLiteral("-n"), QStringLiteral("--"), path, moved}, QString());
        path = moved;
    }
    setWaitInfo(QStringLiteral("Decompressing image…"));
    // -k keeps the compressed file until the image has verified; gzip never writes over a file.
    if (!runStep(m_tools.gzip, {QStringLiteral("-d"), QStringLiteral("-k"), QStringLiteral("--"), path}, QString()).succeeded())
        return std::nullopt;
    m_compressedOriginal = path;
    return path.chopped(3);
}

void DiskwrightController::mountImage(const QString& chosen)
{
    if (busy()) {
        alert(AlertKind::Caution, text(QStringLiteral("Could not mount all images.")),
              text(QStringLiteral("Diskwright is still working on another image.")));
        return;
    }
    if (m_mountRun) {
        alert(AlertKind::Caution, text(QStringLiteral("Could not mount all images.")),
              text(QStringLiteral("A licence agreement is still waiting for an answer.")));
        return;
    }
    const Busy running(*this);
    m_compressedOriginal.clear();
    beginWait(2.0);
    setWaitInfo(QStringLiteral("Mounting image…"));
    QString path = chosen;
    bool failed = false;
    if (path.endsWith(QLatin1String(".dmg.gz"))) {
        const std::optional<QString> image = decompress(path);
        failed = !image;
        if (image)
            path = *image;
    } else if (!path.endsWith(QLatin1String(".dmg")) && !path.endsWith(QLatin1String(".img"))) {
        failed = true;
    }
    if (failed) {
        closeWaitSheet();
        alert(AlertKind::Caution, text(QStringLiteral("Could not mount all images.")), text(QStringLiteral("Some of the images failed to mount.")));
        return;
    }
    verifyAndMount(path, m_saveDir, chosen);
}

bool DiskwrightController::verifyAndMount(const QString& path, const QString& workingFolder, const QString& shownPath)
{
    incrementWait();
    setWaitInfo(QStringLiteral("Verifying image…"));
    const StepResult verified = runCancellableStep(m_tools.diskimage, {QStringLiteral("verify"), QStringLiteral("-progress"), path}, workingFolder);
    if (!verified.succeeded()) {
        if (!m_compressedOriginal.isEmpty())
            QFile::remove(path); // the compressed original is kept
        m_compressedOriginal.clear();
        closeWaitSheet();
        // The user stopped it: nothing to tell.
        if (verified.cancelled)
            return true;
        alert(AlertKind::Critical, text(QStringLiteral("Could not verify the image.")),
              text(QStringLiteral("Could not verify the image at %1.")).arg(shownPath));
        return false;
    }
    if (!m_compressedOriginal.isEmpty())
        QFile::remove(std::exchange(m_compressedOriginal, QString()));
    return mountStep(path);
}

bool DiskwrightController::openFile(const QString& given)
{
    // An open request can arrive while a run waits for a tool; running it there would mix two
    // runs' steps. The user opens it again once the run has ended.
    if (busy()) {
        alert(AlertKind::Caution, text(QStringLiteral("Could not mount the image.")),
              text(QStringLiteral("Diskwright is still working on another image. Open %1 again when it has finished."))
                  .arg(QFileInfo(given).fileName()));
        return true;
    }
    if (m_mountRun) {
        alert(AlertKind::Critical, text(QStringLiteral("Could not mount the image.")),
              text(QStringLiteral("A licence agreement is still waiting for an answer.")));
        return true;
    }
    const Busy running(*this);
    m_compressedOriginal.clear();
    QString path = given;
    bool gzipFailed = false;
    bool alertShown = false;
    if (path.endsWith(QLatin1String(".dmg.gz"))) {
        beginWait(3.0);
        setWaitInfo(QStringLiteral("Mounting image…"));
        incrementWait();
        const std::optional<QString> image = decompress(path);
        gzipFailed = !image;
        if (image)
            path = *image;
    } else {
        beginWait(2.0);
        setWaitInfo(QStringLiteral("Mounting image…"));
        gzipFailed = !path.endsWith(QLatin1String(".dmg")) && !path.endsWith(QLatin1String(".img"));
    }
    if (!gzipFailed)
        alertShown = !verifyAndMount(path, QString(), given);
    closeWaitSheet();
    if (gzipFailed) {
        alert(AlertKind::Critical, text(QStringLiteral("Could not mount the image.")),
              text(QStringLiteral("The gzipped file may not be a disk image.")));
        alertShown = true;
    }
    // Started only to mount this image: done, unless the user has something to read or answer.
    if (!m_alreadyOpen && !alertShown && !m_licencePromptVisible)
        emit quitRequested();
    return true;
}

bool DiskwrightController::mountStep(const QString& path)
{
    incrementWait();
    setWaitInfo(QStringLiteral("Mounting image…"));
    ToolRequest request;
    request.program = m_tools.diskimage;
    request.arguments = {QStringLiteral("attach"), QStringLiteral("-progress"), path};
    request.keepInputOpen = true;
    m_mountRun = ToolRunner::shared().start(request);
    emit stateChanged();
    ToolRun* run = m_mountRun.get();
    watchProgress(run);
    // Attached when the tool ends well; a licence waits when the tool asks its question. The
    // output alone decides nothing: a licence text may mention a device.
    auto decided = [run] { return !run->isRunning() || run->error().contains(kQuestion); };
    if (!decided()) {
        QEventLoop loop;
        connect(run, &ToolRun::errorReceived, &loop, [&] { if (decided()) loop.quit(); });
        connect(run, &ToolRun::finished, &loop, &QEventLoop::quit);
        if (!decided())
            loop.exec();
    }
    closeWaitSheet();
    if (!run->isRunning()) {
        const bool attached = run->result().succeeded() && run->output().contains(kAttached);
        const bool cancelled = run->result().outcome == ToolResult::Outcome::Cancelled;
        m_mountRun.reset();
        emit stateChanged();
        if (!attached && !cancelled) {
            // Never an empty licence to answer into a closed pipe.
            alert(AlertKind::Critical, text(QStringLiteral("Cannot mount image.")), text(QStringLiteral("The image may be corrupt.")));
        }
        return attached || cancelled;
    }
    // The question is out: the tool waits for the answer, not for work the user could stop.
    disconnect(run, &ToolRun::errorReceived, this, nullptr);
    m_licenceText = QString::fromUtf8(run->output()).trimmed();
    // The tool picks the agreement for the same locale; its resources name the buttons.
    QString error;
    const std::optional<ResourceFork> resources = ImageResources::all(path, &error);
    const std::optional<LicenceResources::Prompt> prompt =
        resources ? LicenceResources::promptFor(*resources, QLocale(), &error) : std::nullopt;
    m_licenceAgreeName = prompt ? prompt->agree : text(QStringLiteral("Agree"));
    m_licenceDisagreeName = prompt ? prompt->disagree : text(QStringLiteral("Disagree"));
    m_licencePromptVisible = true;
    emit licencePromptRequested();
    return true;
}

void DiskwrightController::watchProgress(ToolRun* run)
{
    // The whole error stream is read again each time, so a line split across chunks still counts.
    connect(run, &ToolRun::errorReceived, this, [this, run] {
        const QList<int> percents = progressPercents(run->error());
        setWaitProgress(percents.isEmpty() ? 0 : percents.last(), true);
    });
    setWaitProgress(0, true);
}

void DiskwrightController::answerLicence(const QByteArray& answer, bool checkStatus)
{
    if (!m_mountRun)
        return;
    // After the answer the tool still verifies and expands the image.
    const Busy running(*this);
    m_mountRun->write(answer);
    m_mountRun->closeInput();
    m_licencePromptVisible = false;
    m_licenceText.clear();
    m_licenceAgreeName.clear();
    m_licenceDisagreeName.clear();
    emit licencePromptClosed();
    if (checkStatus && m_mountRun->isRunning()) {
        // Agreed: the tool now verifies and expands the image, which the user sees and may stop.
        const int before = int(m_mountRun->error().size());
        beginWait(1.0);
        setWaitInfo(QStringLiteral("Mounting image…"));
        connect(m_mountRun.get(), &ToolRun::errorReceived, this, [this, run = m_mountRun.get(), before] {
            const QList<int> percents = progressPercents(run->error().mid(before));
            setWaitProgress(percents.isEmpty() ? 0 : percents.last(), true);
        });
        setWaitProgress(0, true);
    }
    const ToolResult result = m_mountRun->waitForFinished();
    m_mountRun.reset();
    if (m_waitVisible)
        closeWaitSheet();
    emit stateChanged();
    if (checkStatus && !result.succeeded() && result.outcome != ToolResult::Outcome::Cancelled)
        alert(AlertKind::Critical, text(QStringLiteral("Cannot mount image.")), text(QStringLiteral("The image may be corrupt.")));
}

void DiskwrightController::agreementAgree()
{
    answerLicence(QByteArrayLiteral("Y\n"), true);
}

void DiskwrightController::agreementDisagree()
{
    answerLicence(QByteArrayLiteral("N\n"), false);
}
