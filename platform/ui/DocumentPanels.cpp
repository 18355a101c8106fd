/*
 * Asks a person the questions a document has, through one replaceable set of panels. Callers reach
 * the panels through shared(), which makes the dialog version when none is installed; install()
 * swaps the set for later calls. Each dialog blocks until it is answered, and an answer other than
 * an explicit choice comes back as Cancel, so the caller goes on only when told to.
 */
#include "DocumentPanels.h"

#include "OpenPanel.h"
#include "SavePanel.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

// The holder is a local static, made on first use, so it is ready even for a call made while other
// globals are still being set up.
std::unique_ptr<DocumentPanels>& installed()
{
    static std::unique_ptr<DocumentPanels> panels;
    return panels;
}

} // namespace

DocumentPanels::~DocumentPanels() = default;

DocumentPanels::ChangedFileAnswer DocumentPanels::reviewChangedFile(QWidget*, const QString&, FileChange)
{
    return ChangedFileAnswer::Cancel;
}

DocumentPanels& DocumentPanels::shared()
{
    std::unique_ptr<DocumentPanels>& panels = installed();
    if (!panels)
        panels = std::make_unique<DialogDocumentPanels>();
    return *panels;
}

void DocumentPanels::install(std::unique_ptr<DocumentPanels> panels)
{
    // The previous panels are destroyed here, so a reference obtained earlier from shared() is no
    // longer valid. Do not install while one of the old panels is still showing. After nullptr,
    // the next call of shared() makes the dialogs again.
    installed() = std::move(panels);
}

std::optional<QString> DialogDocumentPanels::chooseSavePath(QWidget* parent, const QString& extension)
{
    DialogSavePanel panel;
    return panel.runModal(parent, extension);
}

std::optional<QString> DialogDocumentPanels::chooseFileToOpen(QWidget* parent, const QStringList& extensions)
{
    DialogOpenPanel panel;
    return panel.runModal(parent, extensions);
}

void DialogDocumentPanels::alert(QWidget* parent, const QString& title, const QString& message)
{
    // The title is also the main text, so it is read even on a platform that shows no window title
    // on message boxes.
    QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::Ok, parent);
    box.setInformativeText(message);
    box.exec();
}

DocumentPanels::Review DialogDocumentPanels::reviewChanges(QWidget* parent, const QString& documentName)
{
    QMessageBox box(QMessageBox::Warning, documentName,
                    QObject::tr("Do you want to save the changes you made in the document \u201c%1\u201d?").arg(documentName),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setInformativeText(QObject::tr("Your changes will be lost if you don't save them."));
    box.setDefaultButton(QMessageBox::Save);
    // Modal to its window only, and centred on it (a narrow dock is narrower than the question).
    box.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    switch (box.exec()) {
    case QMessageBox::Save:
        return Review::Save;
    case QMessageBox::Discard:
        return Review::DontSave;
    // Escape and closing the box end here as well, since Qt takes the Cancel button for both.
    default:
        return Review::Cancel;
    }
}

DocumentPanels::ChangedFileAnswer DialogDocumentPanels::reviewChangedFile(QWidget* parent, const QString& fileName,
                                                                          FileChange change)
{
    const bool gone = change == FileChange::MovedOrDeleted;
    QMessageBox box(QMessageBox::Warning, fileName,
                    gone ? QObject::tr("The file \u201c%1\u201d was moved or deleted by another program.").arg(fileName)
                         : QObject::tr("The file \u201c%1\u201d was changed by another program.").arg(fileName),
                    QMessageBox::NoButton, parent);
    box.setInformativeText(gone ? QObject::tr("Save Anyway writes the document under its old name again.")
                                : QObject::tr("Save Anyway replaces what the other program wrote; Revert shows the "
                                              "file as it is now and discards your changes."));
    QPushButton* saveAnyway = box.addButton(QObject::tr("Save Anyway"), QMessageBox::AcceptRole);
    // The pointer stays null when the file is gone. It must be tested before it is compared with
    // the clicked button: if no button was clicked, two null pointers would be equal and the
    // answer would be Revert.
    QPushButton* revert = gone ? nullptr : box.addButton(QObject::tr("Revert"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    // Nothing is replaced or lost by a key pressed without reading.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    box.exec();
    if (box.clickedButton() == saveAnyway)
        return ChangedFileAnswer::SaveAnyway;
    if (revert && box.clickedButton() == revert)
        return ChangedFileAnswer::Revert;
    return ChangedFileAnswer::Cancel;
}
