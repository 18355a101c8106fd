#pragma once

#include "WimbleMenu.h"

#include <QString>

#include <functional>

class QWidget;

// What choosing a launcher menu entry does, for both launchers: items open through the
// workspace (applications launch, everything else goes to the desktop's handler, each path as one
// argument), the carried Wimble Config and Ascender start from the carrier's resources, settings
// panels and the search tool launch as applications. Main thread only.
class LauncherActions
{
public:
    enum class OnFailedOpen {
        Ignore,            // the tray launcher
        TryEditorThenAlert // the dockling: a text editor, then the alert "Could not open"
    };

    // carrierBundle: the bundle folder whose resources hold "Wimble Config.app" and "Ascender.app".
    LauncherActions(const QString& carrierBundle, OnFailedOpen onFailedOpen);

    void perform(const WimbleMenuEntry& entry);
    // Called by the Quit entry.
    std::function<void()> onQuit;

    // Opens one item: false when neither it nor (for the dockling) an editor could open it.
    bool itemSelected(const QString& path);
    void openWorkset(const QStringList& paths);
    bool configure();
    bool runAppAsRoot();
    // Shows an alert that does not wait, its message as plain text. Tests may install their own.
    using Alert = std::function<void(const QString& title, const QString& message)>;
    static void setAlert(Alert alert);
    static void alert(const QString& title, const QString& message);

    // The carried applications' paths; empty when the carrier lacks them.
    QString carriedApplication(const QString& name) const;

private:
    bool open(const QString& path);

    QString m_carrier;
    OnFailedOpen m_onFailedOpen;
};
