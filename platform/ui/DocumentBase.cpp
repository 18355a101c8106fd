/*
 * Ties a document's content, its file and its windows together. Reading and saving both end by
 * recording the path, then the file's state on disk, then clearing the change count, so later
 * saves can tell whether another program touched the file. Closing runs both ways: a window's
 * close event leads through its controller to the document, which closes once its last controller
 * has left, and closing the document closes the remaining windows. Flags on each side stop these
 * paths from running twice.
 */
#include "DocumentBase.h"

#include "BoundedFile.h"

#include "AtomicFile.h"
#include "DocumentPanels.h"
#include "NotificationCenter.h"
#include "WindowFrame.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QWidget>
#include <QtDebug>

namespace {

QString quoted(const QString& name)
{
    return QStringLiteral("\u201c%1\u201d").arg(name);
}

} // namespace

// ---- DocumentWindowController ----

const QString DocumentWindowController::windowWillCloseNotification = QStringLiteral("WindowWillClose");

DocumentWindowController::DocumentWindowController(QObject* parent) : QObject(parent) {}

DocumentWindowController::~DocumentWindowController()
{
    // Not removeWindowController: a subclass's version may release the controller again.
    if (m_document)
        m_document->forgetWindowController(this);
    delete m_window.data();
}

void DocumentWindowController::setWindow(QWidget* window)
{
    // Setting the same window again must stop here, or the window would be deleted below and then
    // used.
    if (m_window == window)
        return;
    if (m_window) {
        m_window->removeEventFilter(this);
        delete m_window.data();
    }
    m_window = window;
    if (m_window) {
        m_window->installEventFilter(this);
        synchronizeWindowTitleWithDocumentName();
    }
}

void DocumentWindowController::setDocument(DocumentBase* document)
{
    m_document = document;
    synchronizeWindowTitleWithDocumentName();
}

void DocumentWindowController::showWindow()
{
    if (!m_window)
        return;
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void DocumentWindowController::close()
{
    if (!m_window) {
        windowDidClose();
        return;
    }
    // Tells eventFilter to let the close event through without calling canCloseDocument.
    m_closingWithoutReview = true;
    // eventFilter sets this through windowDidClose when a close event arrives; if it is still
    // false afterwards, the work is done here instead.
    m_closeHandled = false;
    m_window->close();
    m_closingWithoutReview = false;
    // A window that was never shown may close without a close event; it still leaves the document.
    if (!m_closeHandled)
        windowDidClose();
}

void DocumentWindowController::windowDidClose()
{
    m_closeHandled = true;
    // Posted before the document is told, so observers still find the controller attached to its
    // document.
    if (m_window)
        NotificationCenter::defaultCenter().postNotification(windowWillCloseNotification, m_window);
    if (m_document)
        m_document->windowClosed(this);
}

void DocumentWindowController::saveWindowFrame() const
{
    if (!m_window || m_frameName.isEmpty())
        return;
    WindowFrame::save(m_window, m_frameName);
}

bool DocumentWindowController::restoreWindowFrame()
{
    if (!m_window || m_frameName.isEmpty())
        return false;
    return WindowFrame::restore(m_window, m_frameName);
}

void DocumentWindowController::synchronizeWindowTitleWithDocumentName()
{
    if (!m_window || !m_document)
        return;
    // Qt shows the [*] placeholder as an asterisk only while the window is modified. The title
    // goes first because setWindowModified needs the placeholder to be there.
    m_window->setWindowTitle(m_document->displayName() + QLatin1String("[*]"));
    m_window->setWindowModified(m_document->isDocumentEdited());
}

bool DocumentWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window || event->type() != QEvent::Close)
        return false;
    // Only the last window asks: with two controllers, closing one leaves the document open in the
    // other. When the user declines, the event is ignored and consumed, so the window stays and
    // the document keeps its controller.
    if (!m_closingWithoutReview && m_document && m_document->windowControllers().size() == 1
        && !m_document->canCloseDocument(m_window)) {
        event->ignore();
        return true;
    }
    windowDidClose();
    return false;
}

// ---- DocumentBase ----

QString DocumentBase::tooLargeToBeADocument()
{
    return tr("It is too large to be a document of this application: more than %1.")
        .arg(BoundedFile::describeSize(kMaxFileSize));
}

DocumentBase::DocumentBase(QObject* parent) : QObject(parent)
{
    connect(&m_autosaveTimer, &QTimer::timeout, this, &DocumentBase::autosave);
}

DocumentBase::~DocumentBase()
{
    // Controllers outlive no document: they are the document's.
    const QList<DocumentWindowController*> controllers = m_windowControllers;
    // The list is emptied and each controller detached before it is deleted, so its destructor
    // does not call back into a document that is being destroyed.
    m_windowControllers.clear();
    for (DocumentWindowController* controller : controllers) {
        controller->setDocument(nullptr);
        delete controller;
    }
}

void DocumentBase::setFileName(const QString& path)
{
    if (m_fileName == path)
        return;
    m_fileName = path;
    // What was remembered belongs to the old path. Callers that know the new file must call
    // remember after setFileName, not before.
    m_onDisk.forget();
    synchronizeTitles();
    emit fileNameChanged(path);
}

void DocumentBase::followRename()
{
    if (m_fileName.isEmpty())
        return;
    const DocumentOnDisk::Check check = m_onDisk.check(m_fileName);
    // An unchanged file found under another path is a rename; any other change is left for the
    // next save to deal with.
    if (check.state != DocumentOnDisk::State::Unchanged || check.path == m_fileName)
        return;
    m_fileName = check.path; // the same file: what was remembered of it still holds
    synchronizeTitles();
    emit fileNameChanged(m_fileName);
}

QString DocumentBase::displayName() const
{
    if (!m_fileName.isEmpty())
        return QFileInfo(m_fileName).completeBaseName();
    // The number is taken when the name is first asked for and then kept, so documents are
    // numbered in the order they are shown: the first is "Untitled", the next "Untitled 2".
    if (m_untitledNumber == 0) {
        static int untitledCount = 0;
        m_untitledNumber = ++untitledCount;
    }
    return m_untitledNumber == 1 ? tr("Untitled") : tr("Untitled %1").arg(m_untitledNumber);
}

// The count is signed: undoing one step after a save gives -1, which is also edited, and redoing
// it returns to 0. Titles and the signal follow only when the edited state flips, so going from 1
// to 2 is silent.
void DocumentBase::updateChangeCount(ChangeKind kind)
{
    const bool wasEdited = isDocumentEdited();
    switch (kind) {
    case ChangeDone:
        ++m_changeCount;
        break;
    case ChangeUndone:
        --m_changeCount;
        break;
    case ChangeCleared:
        m_changeCount = 0;
        break;
    }
    if (wasEdited != isDocumentEdited()) {
        synchronizeTitles();
        emit editedChanged(isDocumentEdited());
    }
}

void DocumentBase::addWindowController(DocumentWindowController* controller)
{
    if (!controller || m_windowControllers.contains(controller))
        return;
    m_windowControllers.append(controller);
    controller->setDocument(this);
}

void DocumentBase::removeWindowController(DocumentWindowController* controller)
{
    if (!m_windowControllers.removeOne(controller))
        return;
    // A controller that already belongs to another document keeps it.
    if (controller->document() == this)
        controller->setDocument(nullptr);
}

void DocumentBase::showWindows()
{
    for (DocumentWindowController* controller : std::as_const(m_windowControllers))
        controller->showWindow();
}

void DocumentBase::windowClosed(DocumentWindowController* controller)
{
    removeWindowController(controller);
    // While close() is running this call comes back to it and returns at once, because m_closed is
    // already set.
    if (m_windowControllers.isEmpty())
        close();
}

void DocumentBase::synchronizeTitles()
{
    for (DocumentWindowController* controller : std::as_const(m_windowControllers))
        controller->synchronizeWindowTitleWithDocumentName();
}

QWidget* DocumentBase::firstWindow() const
{
    return m_windowControllers.isEmpty() ? nullptr : m_windowControllers.first()->window();
}

bool DocumentBase::readFromFile(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    QString reason;
    const QString type = fileTypeForPath(path);
    BoundedFile::Failure failure = BoundedFile::Failure::None;
    QString error;
    std::optional<QByteArray> data;
    // Taken before the read: a file changed while being read then counts as changed since.
    const FileStamp stamp = FileStamp::of(path);
    if (type.isEmpty()) {
        reason = tr("Its type is not one this application opens.");
    } else if (!(data = BoundedFile::read(path, kMaxFileSize, &error, &failure))) {
        // The error text is cut after the path and the two characters that follow it, since the
        // alert already names the file: for /tmp/a.txt, ten characters long, the reason starts at
        // index 12.
        if (failure == BoundedFile::Failure::TooLarge)
            reason = tooLargeToBeADocument();
        else if (failure == BoundedFile::Failure::NotRegular)
            reason = QStringLiteral("It %1.").arg(error.mid(path.size() + 2));
        else
            reason = error.mid(path.size() + 2);
    } else {
        // The name, type and change count are touched only after the content has loaded, so a
        // failed read leaves them as they were.
        if (loadDataRepresentation(*data, type, &reason)) {
            m_fileType = type;
            setFileName(path);
            // Has to follow setFileName, which forgets the remembered state when the path changes.
            m_onDisk.remember(stamp);
            updateChangeCount(ChangeCleared);
            return true;
        }
    }
    DocumentPanels::shared().alert(firstWindow(), tr("Error"),
                                   tr("The document %1 could not be opened. %2").arg(quoted(name), reason).trimmed());
    return false;
}

QString DocumentBase::backupPathFor(const QString& path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    // The tilde goes before the last extension: report.tar.gz gives report.tar~.gz, and README
    // gives README~.
    const QString base = info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('~');
    return suffix.isEmpty() ? base : base + QLatin1Char('.') + suffix;
}

bool DocumentBase::saveToFile(const QString& path, const QString& type)
{
    QString reason;
    // Stays false unless the commit succeeds. The block below ends the AtomicFile's life before
    // the alert is shown.
    bool saved = false;
    {
        // The previous backup is replaced only once the new file is in place; a backup that cannot
        // be made is a loss of convenience, not of data, so the save goes on.
        AtomicFile file(path);
        if (keepBackupFile())
            file.setBackupPath(backupPathFor(path));
        if (!file.open())
            reason = file.errorString();
        else if (writeRepresentation(file, type, &reason)) {
            saved = file.commit();
            if (!saved)
                reason = file.errorString();
        }
    }
    if (!saved) {
        DocumentPanels::shared().alert(firstWindow(), tr("Error"),
                                       tr("The document %1 could not be saved. %2")
                                           .arg(quoted(QFileInfo(path).fileName()), reason)
                                           .trimmed());
        return false;
    }
    m_fileType = type;
    setFileName(path);
    m_onDisk.remember(path);
    updateChangeCount(ChangeCleared);
    return true;
}

bool DocumentBase::revertFromFile(const QString& path)
{
    return readFromFile(path);
}

bool DocumentBase::writeRepresentation(AtomicFile& file, const QString& type, QString* error)
{
    const std::optional<QByteArray> data = dataRepresentationOfType(type, error);
    if (!data)
        return false;
    // The limit is the one used for reading, so a file saved here is not refused for its size when
    // opened again. Exactly 1,074,790,400 bytes still pass; one more is refused.
    if (data->size() > kMaxFileSize) {
        *error = tooLargeToBeADocument();
        return false;
    }
    if (!file.write(*data)) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool DocumentBase::saveDocument()
{
    if (m_fileName.isEmpty())
        return saveDocumentAs();
    // Reverted counts as success too: the document and its file agree again.
    return saveToOwnFile(SaveReason::Asked) != SaveOutcome::NotSaved;
}

DocumentBase::SaveOutcome DocumentBase::saveToOwnFile(SaveReason reason)
{
    // The check also finds a renamed file, so the code below uses check.path rather than
    // m_fileName.
    const DocumentOnDisk::Check check = m_onDisk.check(m_fileName);
    if (check.state != DocumentOnDisk::State::Unchanged) {
        // Nobody is there to answer: the file stays as the other program left it, and the next
        // save the person asks for asks.
        if (reason == SaveReason::Autosave)
            return SaveOutcome::NotSaved;
        const bool gone = check.state == DocumentOnDisk::State::Gone;
        const DocumentPanels::ChangedFileAnswer answer = DocumentPanels::shared().reviewChangedFile(
            firstWindow(), QFileInfo(check.path).fileName(),
            gone ? DocumentPanels::FileChange::MovedOrDeleted : DocumentPanels::FileChange::ChangedByAnotherProgram);
        switch (answer) {
        case DocumentPanels::ChangedFileAnswer::SaveAnyway:
            break;
        case DocumentPanels::ChangedFileAnswer::Revert:
            // With the file gone there is nothing to read back, so the document stays edited and a
            // close is called off.
            if (gone)
                return SaveOutcome::NotSaved;
            // A document about to close needs no new content: the file keeps what is there.
            if (reason == SaveReason::Closing)
                return SaveOutcome::Reverted;
            return revertFromFile(check.path) ? SaveOutcome::Reverted : SaveOutcome::NotSaved;
        case DocumentPanels::ChangedFileAnswer::Cancel:
            return SaveOutcome::NotSaved;
        }
    }
    // A file renamed since is saved under its new name, which the document takes.
    return saveToFile(check.path, m_fileType.isEmpty() ? defaultType() : m_fileType) ? SaveOutcome::Saved
                                                                                    : SaveOutcome::NotSaved;
}

bool DocumentBase::saveDocumentAs()
{
    // Save As writes the default type, while saveToOwnFile keeps the type the document was read or
    // last saved as.
    const QString type = defaultType();
    const std::optional<QString> path = DocumentPanels::shared().chooseSavePath(firstWindow(), extensionForType(type));
    if (!path)
        return false;
    return saveToFile(*path, type);
}

void DocumentBase::autosave()
{
    if (!isDocumentEdited())
        return;
    // Without a file of its own, an edited document brings up the save panel when the timer fires.
    if (m_fileName.isEmpty())
        saveDocumentAs();
    else
        saveToOwnFile(SaveReason::Autosave);
}

bool DocumentBase::canCloseDocument(QWidget* parent)
{
    if (!isDocumentEdited())
        return true;
    switch (DocumentPanels::shared().reviewChanges(parent, displayName())) {
    case DocumentPanels::Review::Save:
        // Cancelling the save panel or failing to save returns false, so the unsaved document
        // stays open.
        if (m_fileName.isEmpty())
            return saveDocumentAs();
        return saveToOwnFile(SaveReason::Closing) != SaveOutcome::NotSaved;
    case DocumentPanels::Review::DontSave:
        return true;
    case DocumentPanels::Review::Cancel:
        break;
    }
    return false;
}

void DocumentBase::close()
{
    if (m_closed)
        return;
    // Set before the windows close, because the last one to leave calls close() again through
    // windowClosed.
    m_closed = true;
    stopAutosaveTimer();
    // Each controller removes itself from m_windowControllers as it closes, so the loop runs over
    // a copy.
    const QList<DocumentWindowController*> controllers = m_windowControllers;
    for (DocumentWindowController* controller : controllers)
        controller->close();
    emit documentClosed();
}

void DocumentBase::startAutosaveTimer(std::chrono::milliseconds interval)
{
    // The timer repeats until stopped; starting it again while it runs restarts the wait with the
    // new interval.
    m_autosaveTimer.start(interval);
}

void DocumentBase::stopAutosaveTimer()
{
    m_autosaveTimer.stop();
}
