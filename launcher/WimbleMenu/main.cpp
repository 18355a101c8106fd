#include "FontConfigurationLoader.h"
#include "SettingsAlert.h"
#include "TrayLauncher.h"

#include <QApplication>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QTextStream>

#include <clocale>

int main(int argc, char** argv)
{
    FontConfigurationLoader fonts;
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Wimble - The Menu"));
    QApplication::setQuitOnLastWindowClosed(false);
    SettingsAlert::install();
    fonts.wait();

    const auto noTray = [] {
        QTextStream(stderr) << TrayLauncher::noTrayMessage() << Qt::endl;
        QMessageBox box(QMessageBox::Warning, QObject::tr("No system tray"), TrayLauncher::noTrayMessage(),
                        QMessageBox::Ok);
        box.exec();
        return 1;
    };
    // Asked before the items and the desktop's settings are read for a menu nobody could open.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return noTray();
    TrayLauncher launcher;
    if (!launcher.start())
        return noTray();
    QObject::connect(&launcher, &TrayLauncher::quitRequested, &app, &QApplication::quit);
    return app.exec();
}
