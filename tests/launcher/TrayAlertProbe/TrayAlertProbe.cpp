// Starts as Wimble - The Menu does up to its no-tray alert, with the start's warm-up as the program
// makes it (`--warm-up`) or with Qt doing everything on the main thread when first asked. Then it
// shows the alert, saves its settled picture to the file named first and prints what a user meets:
// the tray answer, the alert's texts, icon, buttons and size, and what Return and Escape do.
// `--tray-host` instead stands in for a desktop's panel: it holds the StatusNotifierItem watcher's
// name on the session bus and says a host is there, until it is ended.
#include "FontConfigurationLoader.h"
#include "IconThemeIndexLoader.h"
#include "StartWarmUp.h"
#include "TrayLauncher.h"

#include <QApplication>
#include <QDBusConnection>
#include <QFontMetricsF>
#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTextStream>
#include <cstring>
#include <optional>

namespace {

class TrayHost : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredStatusNotifierItems)
public:
    bool isStatusNotifierHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList registeredStatusNotifierItems() const { return m_items; }

public slots:
    void RegisterStatusNotifierItem(const QString& service) { m_items.append(service); }
    void RegisterStatusNotifierHost(const QString&) {}

private:
    QStringList m_items;
};

int runTrayHost(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TrayHost host;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &host,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties)
        || !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")))
        return 6;
    QTextStream(stdout) << "ready" << Qt::endl;
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    if (std::strcmp(argv[1], "--tray-host") == 0)
        return runTrayHost(argc, argv);
    const QString picture = QString::fromLocal8Bit(argv[1]);
    const bool warm = argc > 2 && std::strcmp(argv[2], "--warm-up") == 0;
    std::optional<FontConfigurationLoader> fonts;
    std::optional<IconThemeIndexLoader> iconIndex;
    std::optional<StartWarmUp> warmUp;
    if (warm) {
        fonts.emplace();
        iconIndex.emplace();
        warmUp.emplace();
    }
    QApplication app(argc, argv);
    if (warm) {
        fonts->wait();
        QFontMetricsF(QApplication::font()).height();
        warmUp->wait(StartWarmUp::WarningIcon);
        iconIndex->release();
        warmUp->wait(StartWarmUp::ImagePlugins);
    }
    std::unique_ptr<QMessageBox> alert = TrayLauncher::noTrayAlert();
    if (warm)
        warmUp->wait(StartWarmUp::TrayAnswer);

    QTextStream out(stdout);
    out << "tray " << QSystemTrayIcon::isSystemTrayAvailable() << '\n';
    alert->show();
    if (!QTest::qWaitForWindowExposed(alert.get()))
        return 3;
    QTest::qWait(50);
    const QPixmap shown = alert->grab();
    if (!shown.save(picture, "PNG"))
        return 4;
    out << "picture " << shown.width() << 'x' << shown.height() << " at " << shown.devicePixelRatio() << '\n'
        << "title " << alert->windowTitle() << '\n'
        << "text " << alert->text() << '\n'
        << "icon " << alert->icon() << '\n'
        << "buttons " << int(alert->standardButtons()) << '\n'
        << "default " << (alert->defaultButton() ? alert->defaultButton()->text() : QString()) << '\n'
        << "size " << alert->width() << 'x' << alert->height() << '\n';
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        alert->show();
        if (!QTest::qWaitForWindowExposed(alert.get()))
            return 5;
        QTest::keyClick(alert.get(), key);
        QAbstractButton* clicked = alert->clickedButton();
        out << "key " << QKeySequence(key).toString() << " closes " << !alert->isVisible() << " with "
            << (clicked ? int(alert->standardButton(clicked)) : -1) << '\n';
    }
    return 0;
}

#include "TrayAlertProbe.moc"
