#pragma once

#include "LauncherActions.h"
#include "WimbleMenu.h"

#include <QObject>

#include <memory>

class ItemCollection;
class QMenu;
class QMessageBox;
class QSystemTrayIcon;
class QTimer;

// Wimble - The Menu: the launcher menu on a tray icon (StatusNotifierItem or the notification
// area, whichever the desktop has), rebuilt whenever the item file or the launcher's
// preferences change.
class TrayLauncher : public QObject
{
    Q_OBJECT
public:
    // Shows the items of the collection (the process's shared one unless a test gives another).
    explicit TrayLauncher(ItemCollection* collection = nullptr, QObject* parent = nullptr);
    ~TrayLauncher() override;

    // Shows the tray icon; false when this desktop has no tray (noTrayMessage says so).
    bool start();
    static QString noTrayMessage();
    // The alert the program shows instead of its menu when start() found no tray.
    static std::unique_ptr<QMessageBox> noTrayAlert();

    QMenu* menu() const { return m_menu.get(); }
    QList<WimbleMenuEntry> entries() const { return m_entries; }
    QSystemTrayIcon* trayIcon() const { return m_tray; }
    LauncherActions& actions() { return m_actions; }

    // Rebuilds the menu when the item file or the preference file changed; true when it did.
    bool refreshIfChanged();
    void refreshMenu();

signals:
    void quitRequested();

private:
    void quit();

    ItemCollection& m_collection;
    LauncherActions m_actions;
    std::unique_ptr<QMenu> m_menu;
    QList<WimbleMenuEntry> m_entries;
    QSystemTrayIcon* m_tray = nullptr;
    QTimer* m_poll = nullptr;
};
