#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QWidget;

// What a document needs of a person: a file to save to or open, an alert to read, and answers
// on unsaved changes and on a file changed behind its back. The application uses the desktop's
// dialogs; tests install a fake.
class DocumentPanels
{
public:
    enum class Review { Save, DontSave, Cancel };
    // What became of a document's file since the document read or wrote it.
    enum class FileChange { ChangedByAnotherProgram, MovedOrDeleted };
    enum class ChangedFileAnswer { SaveAnyway, Revert, Cancel };

    virtual ~DocumentPanels();

    // A path ending in ".<extension>"; nothing when cancelled.
    virtual std::optional<QString> chooseSavePath(QWidget* parent, const QString& extension) = 0;
    // An existing file of one of the extensions; nothing when cancelled.
    virtual std::optional<QString> chooseFileToOpen(QWidget* parent, const QStringList& extensions) = 0;
    // Shows a short title and a message; returns when the person has read it.
    virtual void alert(QWidget* parent, const QString& title, const QString& message) = 0;
    // Save, don't save or cancel closing the document of that name, which has unsaved changes.
    virtual Review reviewChanges(QWidget* parent, const QString& documentName) = 0;
    // Before saving into a file (named fileName) that changed on disk: save over it anyway, revert
    // to what it holds now, or cancel the save. Revert is not offered for a file that is gone.
    // Panels that cannot ask answer Cancel, which loses neither the file nor the edit.
    virtual ChangedFileAnswer reviewChangedFile(QWidget* parent, const QString& fileName, FileChange change);

    // The panels in use: the dialogs unless others were installed.
    static DocumentPanels& shared();
    // Installs panels for every document; nullptr puts the dialogs back.
    static void install(std::unique_ptr<DocumentPanels> panels);
};

// The desktop's save and open dialogs and message boxes.
class DialogDocumentPanels final : public DocumentPanels
{
public:
    std::optional<QString> chooseSavePath(QWidget* parent, const QString& extension) override;
    std::optional<QString> chooseFileToOpen(QWidget* parent, const QStringList& extensions) override;
    void alert(QWidget* parent, const QString& title, const QString& message) override;
    Review reviewChanges(QWidget* parent, const QString& documentName) override;
    ChangedFileAnswer reviewChangedFile(QWidget* parent, const QString& fileName, FileChange change) override;
};
