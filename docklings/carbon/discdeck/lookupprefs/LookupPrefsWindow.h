#pragma once

#include "CarbonTypes.h"
#include "EventTarget.h"
#include "FileStamp.h"
#include "LookupPrefsFile.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class Bundle;
class QWidget;

// The LookupPrefs window: the server, the port and the lookups switch of the user's settings file.
// While the user has none, the file an older version left beside the program is shown, and never
// written. OK writes the user's file and then posts the settings-changed notification; Cancel
// leaves both alone. A port that is not a whole number from 1 to 65535 is refused in the field,
// and a write that fails is shown in the window, which grows to hold it and stays open; nothing is
// posted then. A settings file of the user's that cannot be read is set aside as damaged and the
// defaults shown. When someone else changed the file since it was read, it is read again while
// the fields hold what was read, and otherwise OK asks before writing over it.
class LookupPrefsWindow : public QObject
{
    Q_OBJECT
public:
    static constexpr carbon::FourCC kOK = carbon::fourCC("ok  ");
    static constexpr carbon::FourCC kCancel = carbon::fourCC("not!");

    LookupPrefsWindow(QString inSettingsPath, QString inInterfacePath, QString inOldSettingsPath = QString());
    ~LookupPrefsWindow() override;
    // The window of the program in the given bundle: the user's file, the file an older version
    // kept beside the bundle, the bundle's interface file.
    static std::unique_ptr<LookupPrefsWindow> ForProgram(const Bundle& inProgram);

    // Makes the window "MainWindow" and installs the command handler; the interface status on failure.
    carbon::Status Create();
    void LoadSettings();
    // Reads the file again when it changed on disk and the fields hold what was read; true when
    // it did.
    bool ReloadIfChangedOnDisk();
    // The question OK asks before writing over someone else's change; true goes on. A message box
    // unless set.
    void SetConfirmation(std::function<bool(QWidget* parent, const QString& message)> inConfirm)
    {
        mConfirm = std::move(inConfirm);
    }
    // Writes the file and posts; false with the reason shown in the window.
    bool SaveSettings();
    carbon::Status HandleCommand(uint32_t inCommand);

    QWidget* Window() const { return mWindow; }
    QString Problem() const;
    static carbon::Status sCommandHandler(carbon::EventHandlerCall* inCall, const carbon::Event& inEvent, void* inUserData);

signals:
    void finished();

private:
    void ShowProblem(const QString& inText);
    // The fields as text: server, port, switch ("0" or "1").
    QStringList Shown() const;

    QString mSettingsPath;
    QString mInterfacePath;
    QString mOldSettingsPath;
    // The problem line's height as designed, and how far the window has grown for a longer one.
    int mProblemHeight = 0;
    int mProblemGrowth = 0;
    QPointer<QWidget> mWindow;
    carbon::EventHandlerRef mHandler = 0;
    FileStamp mReadStamp;
    QStringList mShownAtRead;
    std::function<bool(QWidget*, const QString&)> mConfirm;
};
