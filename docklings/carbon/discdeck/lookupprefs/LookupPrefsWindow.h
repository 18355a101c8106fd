#pragma once

#include "CarbonTypes.h"
#include "EventTarget.h"
#include "LookupPrefsFile.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QString>

class QWidget;

// The LookupPrefs window: the server, the port and the lookups switch of "LookupPrefs.plist".
// OK writes the file and then posts the settings-changed notification; Cancel leaves both alone.
// A port that is not a whole number from 1 to 65535 is refused in the field, and a write that
// fails is shown in the window, which stays open; nothing is posted then.
class LookupPrefsWindow : public QObject
{
    Q_OBJECT
public:
    static constexpr carbon::FourCC kOK = carbon::fourCC("ok  ");
    static constexpr carbon::FourCC kCancel = carbon::fourCC("not!");

    LookupPrefsWindow(QString inSettingsPath, QString inInterfacePath);
    ~LookupPrefsWindow() override;

    // Makes the window "MainWindow" and installs the command handler; the interface status on failure.
    carbon::Status Create();
    void LoadSettings();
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

    QString mSettingsPath;
    QString mInterfacePath;
    QPointer<QWidget> mWindow;
    carbon::EventHandlerRef mHandler = 0;
};
