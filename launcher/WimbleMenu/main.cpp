#include "FontConfigurationLoader.h"
#include "SettingsAlert.h"
#include "TrayLauncher.h"

#include <QApplication>
#include <QMessageBox>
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

    TrayLauncher launcher;
    if (!launcher.start()) {
        QTextStream(stderr) << TrayLauncher::noTrayMessage() << Qt::endl;
        QMessageBox box(QMessageBox::Warning, QObject::tr("No system tray"), TrayLauncher::noTrayMessage(),
                        QMessageBox::Ok);
        box.exec();
        return 1;
    }
    QObject::connect(&launcher, &TrayLauncher::quitRequested, &app, &QApplication::quit);
    return app.exec();
}
