#include "FontConfigurationLoader.h"
#include "PictavoController.h"
#include "PictavoWindow.h"
#include "SettingsAlert.h"
#include "SingleInstance.h"
#include "SoundService.h"
#include "UserDefaults.h"

#include <QApplication>

#include <clocale>

int main(int argc, char** argv)
{
    FontConfigurationLoader fonts;
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Pictavo"));
    // A second start brings the running show forward instead of starting another. The bus answers
    // while the fonts are set up; nothing reads or writes a file before the answer.
    SingleInstance instance(QStringLiteral("org.desksuite.Pictavo"));
    instance.startClaim();
    QApplication::setDesktopFileName(QStringLiteral("org.desksuite.Pictavo"));
    UserDefaults::setApplicationDomain(QStringLiteral("org.desksuite.Pictavo"));
    SettingsAlert::install();
    fonts.wait();
    if (!instance.claim() && instance.handOver({}))
        return 0;

    QtSlideshowTimer timer;
    PictavoController controller(UserDefaults::standard(), timer);
    controller.awake();
    PictavoWindow window(controller);
    QObject::connect(&window, &PictavoWindow::quitRequested, &app, &QApplication::quit);
    QObject::connect(&app, &QApplication::aboutToQuit, [&controller] { controller.applicationWillTerminate(); });
    QObject::connect(&controller, &PictavoController::beeped, [] { SoundService::shared().beep(); });
    QObject::connect(&instance, &SingleInstance::filesHandedOver, &window, [&window] {
        window.show();
        window.raise();
        window.activateWindow();
    });
    // The folder panel opens as soon as the window is drawn, so the window does not wait for the
    // panel's file system model and icons.
    QObject::connect(&window, &PictavoWindow::firstPainted, &window, &PictavoWindow::load, Qt::SingleShotConnection);
    window.makeWindow();
    return app.exec();
}
