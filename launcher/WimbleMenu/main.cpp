#include "FontConfigurationLoader.h"
#include "IconThemeIndexLoader.h"
#include "SettingsAlert.h"
#include "StartWarmUp.h"
#include "TrayLauncher.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QTextStream>

#include <clocale>

int main(int argc, char** argv)
{
    FontConfigurationLoader fonts;
    // The warm-up looks the alert's icon up in the icon theme, whose index is read meanwhile.
    IconThemeIndexLoader iconIndex;
    StartWarmUp warmUp;
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Wimble - The Menu"));
    QApplication::setQuitOnLastWindowClosed(false);
    SettingsAlert::install();
    fonts.wait();
    // The first text waits for the font thread to fill the font database; the warm-up goes on meanwhile.
    QFontMetricsF(QApplication::font()).height();
    warmUp.wait(StartWarmUp::WarningIcon);
    iconIndex.release();
    warmUp.wait(StartWarmUp::ImagePlugins);

    // Made while the desktop may still be being asked for a tray; shown only when it has none.
    std::unique_ptr<QMessageBox> alert = TrayLauncher::noTrayAlert();
    warmUp.wait(StartWarmUp::TrayAnswer);
    const auto noTray = [&alert] {
        QTextStream(stderr) << TrayLauncher::noTrayMessage() << Qt::endl;
        alert->exec();
        return 1;
    };
    // Asked before the items and the desktop's settings are read for a menu nobody could open.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return noTray();
    TrayLauncher launcher;
    if (!launcher.start())
        return noTray();
    alert.reset();
    QObject::connect(&launcher, &TrayLauncher::quitRequested, &app, &QApplication::quit);
    return app.exec();
}
