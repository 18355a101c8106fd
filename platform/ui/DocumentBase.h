#pragma once

#include "DocumentOnDisk.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <optional>

class AtomicFile;
class DocumentBase;

// Shows one window of a document. It owns its window; closing the window by hand asks the
// document to review unsaved changes when it is the document's last window, then posts the local
// notification windowWillCloseNotification (object: the window) and leaves the document, which
// closes when its last window controller has gone.
class DocumentWindowController : public QObject
{
    Q_OBJECT
public:
    static const QString windowWillCloseNotification;

    explicit DocumentWindowController(QObject* parent = nullptr);
    ~DocumentWindowController() override;

    QWidget* window() const { return m_window; }
    // Takes ownership of the window.
    void setWindow(QWidget* window);

    DocumentBase* document() const { return m_document; }
    virtual void setDocument(DocumentBase* document);

    void showWindow();
    // Closes the window without asking about unsaved changes.
    void close();

    // The window's frame is kept in the user defaults under "NSWindow Frame <name>".
    QString windowFrameAutosaveName() const { return m_frameName; }
    void setWindowFrameAutosaveName(const QString& name) { m_frameName = name; }
    void saveWindowFrame() const;
    // True when a frame was stored under the name and applied.
    bool restoreWindowFrame();

    // Title: the document's display name, marked "*" while the document has unsaved changes.
    void synchronizeWindowTitleWithDocumentName();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void windowDidClose();

    QPointer<QWidget> m_window;
    QPointer<DocumentBase> m_document;
    QString m_frameName;
    bool m_closingWithoutReview = false;
    bool m_closeHandled = false;
};

// A document: its file and type, a change count that marks it edited, its window controllers,
// reading and writing through the subclass's data representation, saving through the save panel,
// an optional backup of the previous file, and an autosave timer.
// A save into the document's own file first checks that the file is still the one last read or
// written: one renamed within its folder is followed; one changed, replaced, moved away or deleted
// by another program is not overwritten without the person's answer, and never by an autosave.
// Failures the user must see (a file that cannot be read, a save that fails) are alerts through
// DocumentPanels naming the file. Main thread only.
class DocumentBase : public QObject
{
    Q_OBJECT
public:
    enum ChangeKind { ChangeDone, ChangeUndone, ChangeCleared };

    explicit DocumentBase(QObject* parent = nullptr);
    ~DocumentBase() override;

    // The largest file read as a document, and so the largest one saved: room for one archived
    // value of the largest size an archive takes (1 GB) and its frame. Reading one takes about
    // three times its size in memory: its bytes and what is made of them.
    static constexpr qint64 kMaxFileSize = (qint64(1) << 30) + (qint64(1) << 20);
    // Why a file larger than that is neither opened nor saved, for the user.
    static QString tooLargeToBeADocument();

    QString fileName() const { return m_fileName; }
    // A new name forgets the file last read or written: the caller vouches for what is there.
    void setFileName(const QString& path);
    // Takes the new name of the file last read or written when it was renamed within its folder
    // since, so that what reads or records the name finds the file.
    void followRename();
    QString fileType() const { return m_fileType; }
    void setFileType(const QString& type) { m_fileType = type; }
    // The file's name without its extension, or "Untitled" ("Untitled 2", ...) for a new document.
    QString displayName() const;

    void updateChangeCount(ChangeKind kind);
    int changeCount() const { return m_changeCount; }
    bool isDocumentEdited() const { return m_changeCount != 0; }

    QList<DocumentWindowController*> windowControllers() const { return m_windowControllers; }
    void addWindowController(DocumentWindowController* controller);
    virtual void removeWindowController(DocumentWindowController* controller);
    virtual void makeWindowControllers() {}
    void showWindows();

    // The file's bytes for a type; nothing (with a sentence for the user in error) on failure.
    virtual std::optional<QByteArray> dataRepresentationOfType(const QString& type, QString* error) = 0;
    // Writes the file's bytes for a type into a file being saved, by default those of
    // dataRepresentationOfType(); a document whose bytes run to megabytes writes them as it
    // makes them. False with a sentence for the user in error.
    virtual bool writeRepresentation(AtomicFile& file, const QString& type, QString* error);
    // Takes a file's bytes. On false nothing of the document may have changed.
    virtual bool loadDataRepresentation(const QByteArray& data, const QString& type, QString* error) = 0;
    // The document type of a file (by its extension), empty when unknown.
    virtual QString fileTypeForPath(const QString& path) const = 0;
    // The type new files are saved as, and its extension.
    virtual QString defaultType() const = 0;
    virtual QString extensionForType(const QString& type) const = 0;
    // True to keep the previous file as "<name>~.<extension>" when saving over it.
    virtual bool keepBackupFile() const { return false; }

    // Reads the file as the document's content; an alert naming the file when it cannot.
    bool readFromFile(const QString& path);
    // Takes the content of the document's file at path again in place of the edited one (the
    // answer Revert to a file changed on disk); by default readFromFile(). A document whose windows
    // hold its content shows the new content.
    virtual bool revertFromFile(const QString& path);
    // Writes the document to path (with the backup when asked); alerts on failure. On success
    // the document takes the path and has no unsaved changes.
    bool saveToFile(const QString& path, const QString& type);

    static QString backupPathFor(const QString& path);

    // Asks about unsaved changes; true when the document may close.
    bool canCloseDocument(QWidget* parent);
    // Closes every window without asking and emits documentClosed() once.
    void close();
    bool isClosed() const { return m_closed; }

    void startAutosaveTimer(std::chrono::milliseconds interval);
    void stopAutosaveTimer();
    bool isAutosaveTimerRunning() const { return m_autosaveTimer.isActive(); }
    std::chrono::milliseconds autosaveTimerInterval() const { return m_autosaveTimer.intervalAsDuration(); }

public slots:
    // Saves to the document's file, or asks for one first; false when cancelled or failed. A file
    // changed on disk since is saved over, reverted to (true once the document holds it) or left
    // as the person answers.
    bool saveDocument();
    bool saveDocumentAs();
    // The timer's action: saves when there are unsaved changes, unless the file changed on disk.
    virtual void autosave();

signals:
    void editedChanged(bool edited);
    void fileNameChanged(const QString& path);
    void documentClosed();

private:
    friend class DocumentWindowController;
    enum class SaveReason { Asked, Autosave, Closing };
    enum class SaveOutcome { Saved, Reverted, NotSaved };
    SaveOutcome saveToOwnFile(SaveReason reason);
    void windowClosed(DocumentWindowController* controller);
    void forgetWindowController(DocumentWindowController* controller) { m_windowControllers.removeOne(controller); }
    void synchronizeTitles();
    QWidget* firstWindow() const;

    QString m_fileName;
    QString m_fileType;
    DocumentOnDisk m_onDisk;
    int m_changeCount = 0;
    mutable int m_untitledNumber = 0;
    QList<DocumentWindowController*> m_windowControllers;
    QTimer m_autosaveTimer;
    bool m_closed = false;
};
