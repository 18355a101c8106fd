#include "SettingsAlert.h"
#include "TrayLauncher.h"

#include <QApplication>
#include <QTextStream>

#include <clocale>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Wimble - The Menu"));
    QApplication::setQuitOnLastWindowClosed(false);
    SettingsAlert::install();

    TrayLauncher launcher;
    if (!launcher.start()) {
        QTextStream(stderr) << TrayLauncher::noTrayMessage() << Qt::endl;
        return 1;
    }
    QObject::connect(&launcher, &TrayLauncher::quitRequested, &app, &QApplication::quit);
    return app.exec();
}
