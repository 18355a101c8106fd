/*
 * Carries out a drop on the launcher by calling the controller, and records for most kinds of drop
 * what became of it on the drag pasteboard. Files that come with text may be an address card or an
 * address, so they can pass from the file handler to the e-mail handler; text without a known
 * e-mail form goes on to the web link handler, which hands e-mail links back. The controller is
 * held weakly, so each handler checks that it still exists before using it. File operations and
 * launches go to the workspace instead and use the controller only to report failures.
 */
#include "KavelViewDragProcessor.h"

#include "BoundedFile.h"
#include "DragPasteboard.h"
#include "KavelAddressParsers.h"
#include "KavelLauncherCell.h"
#include "KavelLauncherController.h"
#include "SkinController.h"
#include "SoundService.h"
#include "Workspace.h"

#include <QFile>
#include <QFileInfo>

using namespace KavelAddressParsers;

namespace {

const QString kSuccessSound = QStringLiteral("Submarine");

// The pasteboard's string, or nothing when the drag carries none.
std::optional<QString> pasteboardString()
{
    const DragPasteboard& pasteboard = DragPasteboard::dragPasteboard();
    if (!pasteboard.hasType(DragPasteboard::StringType) || pasteboard.dataForType(DragPasteboard::StringType).isNull())
        return std::nullopt;
    return pasteboard.stringForType(DragPasteboard::StringType);
}

// The first file name of the drag when it names a card file (".vcf" after one character).
QString cardFileName(Qt::CaseSensitivity cs)
{
    // Without file names value(0) is an empty string, the search gives -1 and the result is empty.
    const QString first = DragPasteboard::dragPasteboard().fileNames().value(0);
    return first.indexOf(QStringLiteral(".vcf"), 0, cs) >= 1 ? first : QString();
}

} // namespace

KavelViewDragProcessor::KavelViewDragProcessor(KavelLauncherController* controller) : m_controller(controller)
{
}

// Called after the work is done, so a handler that gives up early leaves no verdict of its own.
void KavelViewDragProcessor::setVerdict(const QString& verdict)
{
    DragPasteboard::dragPasteboard().setString(verdict, kInfoType);
}

bool KavelViewDragProcessor::isAnEmail(const QString& string)
{
    return KavelAddressParsers::isAnEmail(string);
}

std::optional<QString> KavelViewDragProcessor::readCardFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() >= kMaxCardFile)
        return std::nullopt;
    // The size is limited again while reading, because the file may have grown since the check. A
    // file of 1048575 bytes is still taken, one of 1048576 is not.
    const std::optional<QByteArray> bytes = BoundedFile::read(path, kMaxCardFile - 1);
    if (!bytes)
        return std::nullopt;
    return QString::fromUtf8(*bytes);
}

void KavelViewDragProcessor::refuseCardFile()
{
    // Refused without a word, the drop would look like a fault of the dock.
    if (m_controller)
        m_controller->showErrorSheet(QStringLiteral("The address card could not be read: it must be a file under 1 MB."));
}

void KavelViewDragProcessor::refuseLeftOutFiles()
{
    if (m_controller)
        m_controller->showErrorSheet(kLeftOutFilesMessage);
}

bool KavelViewDragProcessor::processItem(const KavelItemDataPtr& item)
{
    if (!m_controller)
        return false;
    return m_controller->addButton(item);
}

bool KavelViewDragProcessor::processView(const KavelViewDataPtr& tab)
{
    if (!m_controller || !tab)
        return false;
    // The cast gives null for a missing window controller or one of another class, so only a
    // SkinController receives the tab.
    if (auto* skin = qobject_cast<SkinController*>(m_controller->getWindowController()))
        skin->addTabData(tab);
    return true;
}

bool KavelViewDragProcessor::processLocal(const KavelItemDataPtr& item, KavelLauncherCell* dropLocation)
{
    if (!m_controller)
        return false;
    // A drop beside the buttons passes a null target. The data is reordered before the reload, so
    // that the matrix shows the new order.
    m_controller->reorderDataObjects(item, dropLocation ? dropLocation->item() : nullptr);
    m_controller->reloadMatrix();
    setVerdict(kLocalDelete);
    return true;
}

bool KavelViewDragProcessor::processFiles(const QStringList& paths)
{
    if (!m_controller)
        return false;
    // Only a drag that also carries a string is examined for addresses; a card file dragged
    // without one becomes an ordinary file button.
    if (const std::optional<QString> string = pasteboardString()) {
        const QString card = cardFileName(Qt::CaseSensitive);
        if (!card.isEmpty()) {
            const std::optional<QString> contents = readCardFile(card);
            // This read decides whether the card is refused. The e-mail handler finds the same
            // card name on the pasteboard and reads the file once more for itself, so a failure
            // here must return at once or the user would see a second sheet.
            if (!contents) {
                refuseCardFile();
                return false;
            }
            return processEmailDrop(*contents);
        }
        // Text that opens like a file address or a card is treated as text, and no file buttons
        // are made from the paths.
        if (beginsWith(*string, QStringLiteral("file://")) || beginsWith(*string, QStringLiteral("begin:vcard")))
            return processEmailDrop(*string);
    }
    m_controller->addFileButtons(paths);
    setVerdict(kLocalDelete);
    return true;
}

bool KavelViewDragProcessor::processWebLinkDrop(const QString& string)
{
    if (!m_controller)
        return false;
    const std::optional<WebLink> link = parseWebLink(string);
    if (!link)
        return false;
    // Returned directly, since the e-mail handler writes the verdict itself.
    if (link->email)
        return processEmailDrop(string);
    // A refusal shows the controller's own sheet, and only that one.
    m_controller->addWebLink(link->link, link->display, true);
    setVerdict(kDontDelete);
    return true;
}

bool KavelViewDragProcessor::processEmailDrop(const QString& string)
{
    if (!m_controller)
        return false;
    QString text = string;
    // A card file named by the drag takes precedence over the string passed in.
    const QString card = cardFileName(Qt::CaseSensitive);
    if (!card.isEmpty()) {
        const std::optional<QString> contents = readCardFile(card);
        if (!contents) {
            refuseCardFile();
            return false;
        }
        text = *contents;
    }
    // Blank text and text over the limit are turned away before any parser runs. Trimming serves
    // this test only; the parsers get the text with its outer white space.
    if (text.trimmed().isEmpty() || text.size() > kMaxAddressText)
        return false;
    // Once a form is recognised the drop counts as handled, even when its parser finds no usable
    // address: the verdict is written and the answer is true. Only the unrecognised form leaves
    // its verdict and answer to the web link handler.
    switch (emailForm(text)) {
    case EmailForm::Mailto:
        if (const std::optional<EmailLink> link = parseMailto(text))
            m_controller->addEmailLink(link->link, link->display, QString(), false, true);
        break;
    case EmailForm::AddressBook:
        processAddressBook(text);
        break;
    case EmailForm::Eudora:
        processEudora(text);
        break;
    case EmailForm::OutlookExpress:
        processOutlookExpress(text);
        break;
    case EmailForm::None:
        return processWebLinkDrop(string);
    }
    setVerdict(kDontDelete);
    return true;
}

void KavelViewDragProcessor::processEudora(const QString& text)
{
    if (!m_controller)
        return;
    bool added = false;
    bool refused = false;
    // Refusals and additions are gathered over the whole list, so the user gets at most one sheet
    // and one sound. Of three addresses with one refused, two are added, and both the sheet and
    // the sound follow.
    for (const EmailLink& link : parseEudora(text)) {
        if (m_controller->addEmailLink(link.link, link.display, link.note, link.group, false))
            added = true;
        else
            refused = true;
    }
    if (refused)
        m_controller->showErrorSheet(QStringLiteral("Email address or addresses already exists in this tab."));
    if (added)
        SoundService::shared().playNamed(kSuccessSound);
}

void KavelViewDragProcessor::processAddressBook(const QString& text)
{
    if (!m_controller)
        return;
    if (const std::optional<EmailLink> link = parseAddressBook(text))
        m_controller->addEmailLink(link->link, link->display, link->note, link->group, true);
}

void KavelViewDragProcessor::processOutlookExpress(const QString& text)
{
    if (!m_controller)
        return;
    if (const std::optional<EmailLink> link = parseOutlookExpress(text))
        m_controller->addEmailLink(link->link, link->display, QString(), link->group, true);
}

bool KavelViewDragProcessor::fileOperation(const QStringList& paths, KavelLauncherCell* cell, bool move)
{
    const QString destination = cell && cell->item() ? cell->item()->getRawLink() : QString();
    // The button must stand for an existing folder; otherwise nothing is touched and the operation
    // counts as failed.
    bool failed = destination.isEmpty() || !QFileInfo(destination).isDir();
    if (!failed) {
        // Each path is a separate operation because the files may come from different folders. A
        // failure does not stop the rest: if the second of three fails, the first and third are
        // still done and the result is false. A path must not end in a slash, as its file name
        // would then be empty.
        for (const QString& path : paths) {
            const QFileInfo info(path);
            const bool done = Workspace::shared().performFileOperation(
                move ? Workspace::FileOperation::Move : Workspace::FileOperation::Copy, info.absolutePath(), destination,
                {info.fileName()});
            failed = failed || !done;
        }
    }
    if (failed && m_controller)
        m_controller->showErrorSheet(move ? QStringLiteral("Some or all of the files could not be moved.")
                                          : QStringLiteral("Some or all of the files could not be copied."));
    return !failed;
}

bool KavelViewDragProcessor::moveItems(const QStringList& paths, KavelLauncherCell* cell)
{
    return fileOperation(paths, cell, true);
}

// Unlike a move, a copy answers true whatever came of it; a failure shows only in the sheet.
bool KavelViewDragProcessor::copyItems(const QStringList& paths, KavelLauncherCell* cell)
{
    fileOperation(paths, cell, false);
    return true;
}

bool KavelViewDragProcessor::launchItems(const QStringList& paths, KavelLauncherCell* cell)
{
    const QString application = cell && cell->item() ? cell->item()->getRawLink() : QString();
    bool failed = false;
    for (const QString& path : paths) {
        // The tests run from left to right, so the workspace is asked only when there is an
        // application and the file exists. Every path is tried, and several failures share one
        // sheet.
        if (application.isEmpty() || !QFileInfo::exists(path) || !Workspace::shared().openFile(path, application))
            failed = true;
    }
    if (failed && m_controller)
        m_controller->showErrorSheet(QStringLiteral("Some or all of the files could not opened with the selected application."));
    return true;
}
