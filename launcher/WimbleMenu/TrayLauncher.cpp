/*
 * Keeps a context menu in step with the item collection and the preferences, and shows it from a
 * tray icon. The constructor builds the menu and starts the poll timer; start() then makes the
 * icon and hangs the finished menu on it. The timer and the menu's aboutToShow both go through
 * refreshIfChanged(), which calls refreshMenu() only after a reported change. Chosen entries go to
 * m_actions, whose quit hook leads back to quit() here.
 */
#include "TrayLauncher.h"

#include "Bundle.h"
#include "ItemCollection.h"
#include "WimbleMenuWidgets.h"

#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {
// How often the files are looked at while the menu is closed (a stat each).
constexpr int kPollMs = 1500;
} // namespace

TrayLauncher::TrayLauncher(ItemCollection* collection, QObject* parent)
    : QObject(parent),
      m_collection(collection ? *collection : ItemCollection::sharedItemCollection()),
      m_actions(Bundle::mainBundle().bundlePath(), LauncherActions::OnFailedOpen::Ignore),
      m_menu(std::make_unique<QMenu>())
{
    m_menu->setTitle(WimbleMenu::kMenuTitle);
    m_actions.onQuit = [this] { quit(); };
    m_collection.setAutoReloads(true);
    // The answer is not needed here, as the menu is built right after in any case.
    m_collection.prefsChanged();
    refreshMenu();
    connect(m_menu.get(), &QMenu::aboutToShow, this, [this] { refreshIfChanged(); });
    m_poll = new QTimer(this);
    m_poll->setInterval(kPollMs);
    // An open menu is left alone; it is brought up to date when it opens next.
    connect(m_poll, &QTimer::timeout, this, [this] {
        if (!m_menu->isVisible())
            refreshIfChanged();
    });
    m_poll->start();
}

TrayLauncher::~TrayLauncher()
{
    // The icon is a child that ~QObject deletes, after m_menu is already gone, so it is taken off
    // the screen first. The pointer is null when start() made no icon or quit() has run.
    if (m_tray)
        m_tray->hide();
}

QString TrayLauncher::noTrayMessage()
{
    return tr("Wimble - The Menu shows its menu on a tray icon, but this desktop has no system tray "
              "(a notification area or a StatusNotifierItem host). Start one, or use WimbleDockling "
              "in dockhost instead.");
}

std::unique_ptr<QMessageBox> TrayLauncher::noTrayAlert()
{
    return std::make_unique<QMessageBox>(QMessageBox::Warning, tr("No system tray"), noTrayMessage(), QMessageBox::Ok);
}

bool TrayLauncher::start()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    m_tray = new QSystemTrayIcon(QIcon(QPixmap::fromImage(WimbleMenuWidgets::defaultImage(64))), this);
    m_tray->setToolTip(WimbleMenu::kMenuTitle);
    m_tray->setContextMenu(m_menu.get());
    // A plain click shows the menu too, as a menu-bar item does.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            m_menu->popup(m_tray->geometry().isValid() ? m_tray->geometry().bottomLeft() : QCursor::pos());
    });
    m_tray->show();
    return true;
}

bool TrayLauncher::refreshIfChanged()
{
    ItemCollection& collection = m_collection;
    bool changed = collection.itemCollectionUpdated();
    // Asked as a separate step: joined to the first question with ||, it would be skipped whenever
    // the items had changed.
    if (collection.prefsChanged())
        changed = true;
    if (changed)
        refreshMenu();
    return changed;
}

void TrayLauncher::refreshMenu()
{
    ItemCollection& collection = m_collection;
    WimbleMenuSources sources = WimbleMenuSources::fromDesktop(true);
    sources.showsPreferences = collection.showsPreferences();
    m_entries = WimbleMenu::build(collection, sources);
    // clear() keeps the submenus, children of the menu: they would pile up at every change.
    const QList<QMenu*> old = m_menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
    m_menu->clear();
    // The list was taken before populate() makes the new submenus, so only the old ones go. Idle
    // fills still queued for them stop by themselves, since they hold their submenu through a
    // QPointer.
    qDeleteAll(old);
    WimbleMenuWidgets::populate(m_menu.get(), m_entries, [this](const WimbleMenuEntry& entry) {
        m_actions.perform(entry);
    }, WimbleMenuWidgets::Fill::WhenOpened);
}

void TrayLauncher::quit()
{
    if (m_tray) {
        m_tray->hide();
        // Deleted later because quit() can be running inside a signal from the icon's own menu.
        // Clearing m_tray keeps the destructor and a second quit() away from it.
        m_tray->deleteLater();
        m_tray = nullptr;
    }
    m_poll->stop();
    emit quitRequested();
}
