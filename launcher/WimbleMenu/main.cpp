#include "FontConfigurationLoader.h"
#include "SettingsAlert.h"
#include "TrayLauncher.h"

#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QTextStream>

#include <clocale>
#include <thread>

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
        // The first image read (the OK button's icon) loads every image plug-in to ask each whether
        // it reads PNG; here that happens while the alert sets up its text and warning icon.
        std::thread imagePlugins([] {
            QBuffer nothing;
            QImageReader(&nothing, "png").canRead();
        });
        QMessageBox box(QMessageBox::Warning, QObject::tr("No system tray"), TrayLauncher::noTrayMessage(),
                        QMessageBox::Ok);
        imagePlugins.join();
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
