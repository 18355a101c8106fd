#pragma once

#include "DocumentBase.h"
#include "KavelNotifications.h"
#include "KavelSkinData.h"

#include <QStringList>
#include <QVariantList>

#include <chrono>
#include <memory>
#include <optional>

class ArchiveWriter;
class KavelDocumentHost;
class KLSkinManager;
struct Notification;

// One dock window as a document: it owns the window's KavelSkinData, makes the window controller
// from the skin bundle the data names, reads and writes ".kldock" files, counts a change for every
// KavelNotifications::NeedToSave about its window and saves itself on a timer.
//
// A ".kldock" file is an archive whose root is an array of exactly two Data blocks, each an archive
// of its own: [0] the list of skin bundle paths this document used, [1] the KavelSkinData.
class KavelDocument : public DocumentBase
{
    Q_OBJECT
public:
    static inline const QString kDocumentType = QStringLiteral("KavelDock Document");
    static inline const QString kOtherDocumentType = QStringLiteral("Kavel Dock Document");
    static inline const QString kSkinType = QStringLiteral("KavelDock Skin");
    static inline const QString kExtension = QStringLiteral("kldock");
    static inline const QString& kNeedToSave = KavelNotifications::NeedToSave;
    static inline const QString& kToggleAutosave = KavelNotifications::ToggleAutosave;
    static inline const QString kFallbackSkin = QStringLiteral("KLStandard");

    // Writes the first-run defaults when "KLInstalled" is not set, starts with an empty window
    // (no tabs), observes the notifications and starts the autosave timer when autosave is on.
    explicit KavelDocument(KavelDocumentHost& host, QObject* parent = nullptr);
    ~KavelDocument() override;

    // The autosave interval for "KLSaveTimeCheck" minutes: nothing for 0 (off); under one minute,
    // negative or not a number counts as one minute.
    static std::optional<std::chrono::milliseconds> autosaveInterval(float minutes);

    // Makes the skin's window controller from the skin the window data names ("" is the
    // application's current skin; an unknown one becomes "KLStandard"), and records the bundle path.
    void makeWindowControllers() override;
    // The base behaviour, then the controller is released.
    void removeWindowController(DocumentWindowController* controller) override;
    // Redraws the window with the skin now named in the window data.
    Q_INVOKABLE void changeSkins();
    // After the person confirms, reads the dock's file again and shows it in a new window in
    // place of the edited one; false when there is nothing to revert to or the person cancels.
    bool revertToSaved();
    // Reads the file and shows it in a new window in place of the edited one, without asking.
    bool revertFromFile(const QString& path) override;

    std::optional<QByteArray> dataRepresentationOfType(const QString& type, QString* error) override;
    bool writeRepresentation(AtomicFile& file, const QString& type, QString* error) override;
    bool loadDataRepresentation(const QByteArray& data, const QString& type, QString* error) override;
    QString fileTypeForPath(const QString& path) const override;
    QString defaultType() const override { return kDocumentType; }
    QString extensionForType(const QString&) const override { return kExtension; }
    bool keepBackupFile() const override { return true; }

    KavelSkinDataPtr getWindowData() const { return m_windowData; }
    // Stores a copy.
    void setWindowData(const KavelSkinDataPtr& windowData);
    QStringList getBundleList() const { return m_bundleList; }
    bool loadBundle(QObject*) { return true; }
    std::shared_ptr<KLSkinManager> skinManager() const { return m_skinManager; }

    void markWindowToSave(const Notification& notification);
    void toggleAutosave(const Notification& notification);
    void checkIfWindowClosed(const Notification& notification);

public slots:
    // Saves when there are unsaved changes and a window; stops the timer when there is no window.
    void autosave() override;

protected:
    // Current window data made from first-format window data (a KavelWindowData, or a
    // KavelSkinData whose tab location is not "Obsolete"), of version "2"; nothing when the
    // object is neither.
    virtual KavelSkinDataPtr convertBeta1(const ArchiveObjectPtr& oldData, QString* error);
    // Brings window data of version "2" (or none) up to "2.1": every "File" item that is an
    // application becomes "App".
    virtual void updateAppInfo(const KavelSkinDataPtr& windowData);

private:
    void startTimerFromDefaults();
    void encodeDocument(ArchiveWriter& writer);

    KavelDocumentHost& m_host;
    KavelSkinDataPtr m_windowData;
    QStringList m_bundleList;
    qsizetype m_lastFileSize = 0; // of the dock last read or written
    float m_autosaveTimeCheck = 0; // seconds
    std::shared_ptr<KLSkinManager> m_skinManager;
};
