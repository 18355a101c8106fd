#include "MonitorApplication.h"

#include "Bundle.h"
#include "Preferences.h"
#include "TranslucentWindow.h"
#include "UserDefaults.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

#include <clocale>

namespace {

QString frameKey(const QString& name)
{
    return QStringLiteral("NSWindow Frame ") + name;
}

} // namespace

MonitorApplication::MonitorApplication(const MonitorVariant& variant, const QString& plugInsFolder,
                                       const QString& resourcesFolder, const QString& systemRoot)
    : m_controller(variant, plugInsFolder, systemRoot), m_resourcesFolder(resourcesFolder), m_menu(new QMenu),
      m_window(new TranslucentWindow)
{
    m_window->setObjectName(variant.name + QStringLiteral("Window"));
    m_window->setWindowTitle(variant.name);
    m_window->setToolTip(variant.tooltip);
    m_window->setContextMenu(m_menu);
    m_window->view()->setContentDrawer([this](QPainter& painter) {
        // The image keeps to the window's lower left corner.
        const QImage& image = m_controller.animationImage();
        painter.drawImage(QPoint(0, m_window->view()->height() - image.height()), image);
    });
    buildMenu();
    connect(&m_controller, &MonitorController::imageChanged, this, &MonitorApplication::showImage);
    connect(&m_controller, &MonitorController::windowStateChanged, this, &MonitorApplication::showWindowState);
    connect(m_window, &TranslucentWindow::moved, this, &MonitorApplication::saveWindowFrame);
}

MonitorApplication::~MonitorApplication()
{
    delete m_window;
    delete m_menu;
}

void MonitorApplication::buildMenu()
{
    m_windowAction = m_menu->addAction(m_controller.windowItemTitle(), &m_controller, &MonitorController::toggleWindow);
    m_windowAction->setCheckable(m_controller.variant().windowItem == MonitorVariant::WindowItem::Checkmark);
    m_onTopAction = m_menu->addAction(tr("Always on Top"), &m_controller, &MonitorController::toggleOnTop);
    m_onTopAction->setCheckable(true);
    m_opacityMenu = m_menu->addMenu(tr("Opacity"));
    m_opacityGroup = new QActionGroup(m_opacityMenu);
    for (int percent : MonitorController::opacityChoices()) {
        QAction* action = m_opacityMenu->addAction(QString::number(percent));
        action->setCheckable(true);
        action->setData(percent);
        m_opacityGroup->addAction(action);
        connect(action, &QAction::triggered, this, [this, percent] { m_controller.setOpacityPercent(percent); });
    }
    m_menu->addSeparator();
    m_preferencesAction = m_menu->addAction(tr("Preferences…"), this, [this] { preferences()->show(); });
    m_menu->addSeparator();
    m_menu->addAction(tr("Quit %1").arg(m_controller.variant().name), qApp, &QApplication::quit);
}

Preferences* MonitorApplication::preferences()
{
    if (!m_preferences)
        m_preferences = std::make_unique<Preferences>(m_controller);
    return m_preferences.get();
}

void MonitorApplication::start()
{
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_tray = new QSystemTrayIcon(this);
        m_tray->setContextMenu(m_menu);
        m_tray->setToolTip(m_controller.variant().tooltip);
        m_tray->setIcon(QIcon(m_resourcesFolder + QLatin1Char('/') + m_controller.variant().iconFile));
        connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger)
                m_controller.toggleWindow();
        });
        m_tray->show();
    }
    restoreWindowFrame();
    m_controller.applicationDidFinishLaunching();
    // Without a tray the floating window is where the menu is, so it is shown.
    if (!m_tray && !m_controller.isWindowShown())
        m_controller.showWindow();
    showWindowState();
}

void MonitorApplication::quit()
{
    saveWindowFrame();
    m_controller.applicationWillTerminate();
    QApplication::setWindowIcon(QIcon(m_resourcesFolder + QLatin1Char('/') + m_controller.variant().iconFile));
}

void MonitorApplication::showImage()
{
    const QImage& image = m_controller.animationImage();
    const QIcon icon(QPixmap::fromImage(image));
    QApplication::setWindowIcon(icon);
    if (m_tray) {
        m_tray->setIcon(icon);
        m_tray->setToolTip(m_controller.statusText());
    }
    m_window->setToolTip(m_controller.statusText());
    if (m_controller.isWindowShown())
        m_window->view()->repaint();
}

void MonitorApplication::showWindowState()
{
    const MonitorController& c = m_controller;
    m_windowAction->setText(c.windowItemTitle());
    m_windowAction->setChecked(c.windowItemChecked());
    m_onTopAction->setEnabled(c.isOnTopEnabled());
    m_onTopAction->setChecked(c.isAlwaysOnTop());
    const int checked = c.checkedOpacity();
    for (QAction* action : m_opacityGroup->actions())
        action->setChecked(action->data().toInt() == checked);

    if (m_window->size() != c.windowContentSize())
        m_window->resize(c.windowContentSize());
    m_window->setAlwaysOnTop(c.isAlwaysOnTop());
    m_window->setImageOpacity(c.opacity());
    if (c.isWindowShown() && !m_window->isVisible()) {
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    } else if (!c.isWindowShown() && m_window->isVisible()) {
        m_window->hide();
    }
    m_window->view()->update();
}

void MonitorApplication::restoreWindowFrame()
{
    const QStringList parts =
        UserDefaults::standard().stringForKey(frameKey(m_controller.variant().autosaveName)).split(QLatin1Char(' '));
    if (parts.size() != 4)
        return;
    bool okX = false, okY = false;
    const int x = parts[0].toInt(&okX), y = parts[1].toInt(&okY);
    if (okX && okY)
        m_window->move(x, y);
}

void MonitorApplication::saveWindowFrame()
{
    const QRect frame = m_window->geometry();
    UserDefaults::standard().setObject(frameKey(m_controller.variant().autosaveName),
                                       QStringLiteral("%1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()));
}

int MonitorApplication::run(int argc, char** argv, const MonitorVariant& variant)
{
    QApplication app(argc, argv);
    // Qt adopts the user's locale; numbers are always written and read the C way.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(variant.name);
    QApplication::setQuitOnLastWindowClosed(false);
    UserDefaults::setApplicationDomain(QStringLiteral("org.desksuite.") + variant.name);
    Bundle& bundle = Bundle::mainBundle();
    MonitorApplication host(variant, bundle.builtInPlugInsPath(), bundle.resourcePath());
    QObject::connect(&app, &QApplication::aboutToQuit, &host, &MonitorApplication::quit);
    host.start();
    return app.exec();
}
