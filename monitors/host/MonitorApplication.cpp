#include "MonitorApplication.h"

#include "Bundle.h"
#include "FirstPaint.h"
#include "FontConfigurationLoader.h"
#include "ModuleDrawing.h"
#include "Preferences.h"
#include "SettingsAlert.h"
#include "SingleInstance.h"
#include "StartWarmUps.h"
#include "TranslucentWindow.h"
#include "TrayPicture.h"
#include "UserDefaults.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>

#include <algorithm>
#include <clocale>
#include <future>

namespace {

QString frameKey(const QString& name)
{
    return QStringLiteral("NSWindow Frame ") + name;
}

// The sizes trays ask for; the tray's own is added when it is known.
const int kTraySides[] = {16, 22, 24, 32, 48, 64};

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
        const int height = m_window->view()->height();
        const QSize content = m_controller.windowContentSize();
        if (m_window->view()->width() >= content.width() && height >= content.height()) {
            painter.drawImage(QPoint(0, height - image.height()), image);
            return;
        }
        // A window made smaller to fit the screen shows its content at the same scale.
        const double scale = std::min(double(m_window->view()->width()) / content.width(), double(height) / content.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(0, height);
        painter.scale(scale, scale);
        painter.drawImage(QPoint(0, -image.height()), image);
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

void MonitorApplication::prepareStart()
{
    // Whether a tray is there is asked of the session bus, on another thread, and then of the
    // display, on this one.
    std::future<void> bus = std::async(std::launch::async, StartWarmUps::askBusForTray);
    // The default module's first picture draws with these: looked up now, it does not wait for them.
    for (int size : {36, 9})
        ModuleDrawing::getFont(QStringLiteral("Helvetica"), size);
    bus.wait();
    m_trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
}

void MonitorApplication::start()
{
    // The pictures drawn while starting reach the application icon at the window's first paint:
    // a window that has an icon when it is made waits for the whole picture to reach the display.
    m_starting = true;
    if (m_trayAvailable ? *m_trayAvailable : QSystemTrayIcon::isSystemTrayAvailable()) {
        m_tray = new QSystemTrayIcon(this);
        m_tray->setContextMenu(m_menu);
        m_tray->setToolTip(m_controller.variant().tooltip);
        connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger)
                m_controller.toggleWindow();
        });
    }
    restoreWindowFrame();
    m_controller.applicationDidFinishLaunching();
    // Without a tray the floating window is where the menu is, so it is shown and cannot be hidden:
    // hidden, it would leave no way to reach or quit the program.
    if (!m_tray && !m_controller.isWindowShown())
        m_controller.showWindow();
    showImage();
    // Only a window about to show makes the icon wait; otherwise it is there before the tray's.
    if (!m_controller.isWindowShown()) {
        m_starting = false;
        showApplicationIcon();
    }
    // Shown with its first picture: an icon read from a file before it would never be seen.
    if (m_tray)
        m_tray->show();
    showWindowState();
    if (m_starting) {
        m_starting = false;
        runAfterFirstPaint(m_window->view(), this, [this] { showApplicationIcon(); });
    }
}

void MonitorApplication::bringForward()
{
    if (!m_controller.isWindowShown())
        m_controller.showWindow();
    m_window->raise();
    m_window->activateWindow();
}

void MonitorApplication::quit()
{
    saveWindowFrame();
    m_controller.applicationWillTerminate();
    m_applicationIconPending = false;
    QApplication::setWindowIcon(QIcon(m_resourcesFolder + QLatin1Char('/') + m_controller.variant().iconFile));
}

void MonitorApplication::showApplicationIcon()
{
    if (!m_applicationIconPending)
        return;
    m_applicationIconPending = false;
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(m_controller.animationImage())));
}

void MonitorApplication::showImage()
{
    m_applicationIconPending = true;
    if (!m_starting)
        showApplicationIcon();
    if (m_tray) {
        m_trayIcon = drawTrayIcon();
        m_tray->setIcon(*m_trayIcon);
        m_tray->setToolTip(m_controller.statusText());
    } else {
        // Without a tray no one sees its picture: it is drawn when asked for.
        m_trayIcon.reset();
    }
    m_window->setToolTip(m_controller.statusText());
    if (m_controller.isWindowShown())
        m_window->view()->repaint();
}

QIcon MonitorApplication::trayIcon() const
{
    if (!m_trayIcon)
        m_trayIcon = drawTrayIcon();
    return *m_trayIcon;
}

QIcon MonitorApplication::drawTrayIcon() const
{
    const QImage& image = m_controller.animationImage();
    QIcon trayIcon;
    const MonitorVariant::Sample sample = m_controller.variant().sample;
    for (int side : kTraySides)
        trayIcon.addPixmap(QPixmap::fromImage(TrayPicture::draw(image, m_controller.mpuInfo().cluster(), sample, side)));
    if (m_tray && m_tray->geometry().isValid()) {
        const int side = std::min(m_tray->geometry().width(), m_tray->geometry().height());
        trayIcon.addPixmap(QPixmap::fromImage(TrayPicture::draw(image, m_controller.mpuInfo().cluster(), sample, side)));
    }
    return trayIcon;
}

void MonitorApplication::showWindowState()
{
    const MonitorController& c = m_controller;
    m_windowAction->setText(c.windowItemTitle());
    m_windowAction->setChecked(c.windowItemChecked());
    m_windowAction->setEnabled(m_tray != nullptr);
    m_onTopAction->setEnabled(c.isOnTopEnabled());
    m_onTopAction->setChecked(c.isAlwaysOnTop());
    const int checked = c.checkedOpacity();
    for (QAction* action : m_opacityGroup->actions())
        action->setChecked(action->data().toInt() == checked);

    const QSize size = fittedWindowSize();
    if (m_window->size() != size) {
        m_window->resize(size);
        keepWindowOnScreen();
    }
    m_window->setAlwaysOnTop(c.isAlwaysOnTop());
    m_window->setImageOpacity(c.opacity());
    if (c.isWindowShown() && !m_window->isVisible()) {
        m_window->show();
        // Raised and made active while starting, the window's first frame waited for the display
        // to answer; a window just shown is on top already, and is made active once it is drawn.
        if (m_starting) {
            runAfterFirstPaint(m_window->view(), this, [this] {
                if (m_window->isVisible()) {
                    m_window->raise();
                    m_window->activateWindow();
                }
            });
        } else {
            m_window->raise();
            m_window->activateWindow();
        }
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
    keepWindowOnScreen();
}

QSize MonitorApplication::fittedWindowSize() const
{
    const QSize content = m_controller.windowContentSize();
    const QScreen* screen = QGuiApplication::screenAt(m_window->geometry().topLeft());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return content;
    const QSize room = screen->availableGeometry().size();
    if (content.width() <= room.width() && content.height() <= room.height())
        return content;
    return content.scaled(room, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

void MonitorApplication::keepWindowOnScreen()
{
    QRect frame(m_window->pos(), m_window->size());
    // The screen the window is on, else the one its corner lies on, else the primary one.
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = QGuiApplication::screenAt(frame.topLeft());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    if (room.contains(frame))
        return;
    frame.moveLeft(std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() + 1 - frame.width())));
    frame.moveTop(std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() + 1 - frame.height())));
    m_window->move(frame.topLeft());
}

void MonitorApplication::saveWindowFrame()
{
    const QRect frame = m_window->geometry();
    UserDefaults::standard().setObject(frameKey(m_controller.variant().autosaveName),
                                       QStringLiteral("%1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()));
}

int MonitorApplication::run(int argc, char** argv, const MonitorVariant& variant)
{
    FontConfigurationLoader fonts;
    QApplication app(argc, argv);
    // Qt adopts the user's locale; numbers are always written and read the C way.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(variant.name);
    // One copy per session: a second start brings the running one's window forward and ends. The
    // bus answers while the window is built; building it reads no settings and shows nothing.
    SingleInstance instance(QStringLiteral("org.desksuite.") + variant.name);
    instance.startClaim();
    QApplication::setQuitOnLastWindowClosed(false);
    UserDefaults::setApplicationDomain(QStringLiteral("org.desksuite.") + variant.name);
    SettingsAlert::install();
    fonts.wait();
    Bundle& bundle = Bundle::mainBundle();
    MonitorApplication host(variant, bundle.builtInPlugInsPath(), bundle.resourcePath());
    host.prepareStart();
    if (!instance.claim() && instance.handOver({}))
        return 0;
    QObject::connect(&app, &QApplication::aboutToQuit, &host, &MonitorApplication::quit);
    QObject::connect(&instance, &SingleInstance::filesHandedOver, &host, [&host] { host.bringForward(); });
    host.start();
    return app.exec();
}
