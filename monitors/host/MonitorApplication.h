#pragma once

#include "MonitorController.h"

#include <QIcon>
#include <QObject>

#include <memory>
#include <optional>

class Preferences;
class QAction;
class QActionGroup;
class QMenu;
class QSystemTrayIcon;
class TranslucentWindow;

// The window side of a monitor host: the menu (the tray icon's, and the floating window's
// context menu), the application and tray icons that show the module's image, the floating
// window and the preferences window. Everything they show is the controller's state.
class MonitorApplication : public QObject
{
    Q_OBJECT
public:
    MonitorApplication(const MonitorVariant& variant, const QString& plugInsFolder, const QString& resourcesFolder,
                       const QString& systemRoot = QStringLiteral("/"));
    ~MonitorApplication() override;

    // What the launch needs and can look up before the program knows it is the only copy: it
    // reads and writes no file and shows nothing.
    void prepareStart();
    // Launch: the controller's launch, then the icons and the window as it left them.
    void start();
    // Quit: the controller saves its state and the icon is put back.
    void quit();
    // Another start of the program: the window is shown and raised.
    void bringForward();

    MonitorController& controller() { return m_controller; }
    QMenu* menu() const { return m_menu; }
    TranslucentWindow* window() const { return m_window; }
    Preferences* preferences();
    QAction* windowAction() const { return m_windowAction; }
    QAction* onTopAction() const { return m_onTopAction; }
    QMenu* opacityMenu() const { return m_opacityMenu; }
    QAction* preferencesAction() const { return m_preferencesAction; }
    // The tray's picture at the sizes a tray asks for (also without a tray, drawn when asked for).
    QIcon trayIcon() const;
    bool hasTray() const { return m_tray != nullptr; }
    // The window's size for the module's image: the image's size, scaled down to fit the
    // available area of the screen the window is on.
    QSize fittedWindowSize() const;

    // Runs a host as its program.
    static int run(int argc, char** argv, const MonitorVariant& variant);

private:
    void buildMenu();
    void showWindowState();
    void showImage();
    void showApplicationIcon();
    QIcon drawTrayIcon() const;
    void restoreWindowFrame();
    void saveWindowFrame();
    void keepWindowOnScreen();

    MonitorController m_controller;
    QString m_resourcesFolder;
    QMenu* m_menu;
    QAction* m_windowAction = nullptr;
    QAction* m_onTopAction = nullptr;
    QMenu* m_opacityMenu = nullptr;
    QActionGroup* m_opacityGroup = nullptr;
    QAction* m_preferencesAction = nullptr;
    TranslucentWindow* m_window;
    std::unique_ptr<Preferences> m_preferences;
    QSystemTrayIcon* m_tray = nullptr;
    mutable std::optional<QIcon> m_trayIcon;
    std::optional<bool> m_trayAvailable;
    bool m_starting = false;
    bool m_applicationIconPending = false;
};
