#include "DeferredIconStyle.h"
#include "DiskwrightController.h"
#include "DiskwrightWindow.h"
#include "FontConfigurationLoader.h"
#include "ProcessStepRunner.h"
#include "SettingsAlert.h"
#include "SingleInstance.h"
#include "StartSettingsBatch.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include <clocale>

int main(int argc, char* argv[])
{
    FontConfigurationLoader fonts;
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setStyle(new DeferredIconStyle);
    QApplication::setApplicationName(QStringLiteral("Diskwright"));
    // A second start gives its images to the Diskwright already running. The bus answers while the
    // fonts are set up; nothing reads or writes a file before the answer.
    SingleInstance instance(QStringLiteral("org.desksuite.Diskwright"));
    instance.startClaim();
    QApplication::setQuitOnLastWindowClosed(false);
    UserDefaults::setApplicationDomain(QStringLiteral("org.desksuite.Diskwright"));
    SettingsAlert::install();
    fonts.wait();
    if (!instance.claim()) {
        QStringList files = app.arguments().mid(1);
        if (instance.handOver(files))
            return 0;
    }

    const StartSettingsBatch startSettings(UserDefaults::standard());
    ProcessStepRunner runner;
    DiskwrightController controller(runner);
    DiskwrightWindow window(controller);
    const bool started = controller.start();
    window.show();
    if (!started) {
        // The missing-folder alert is shown for a moment, then the application ends.
        QTimer::singleShot(3000, &app, &QApplication::quit);
        return app.exec();
    }
    // Images named on the command line are the desktop's open requests; they arrive before
    // launching has finished, so one that needs nothing more of the user ends the application.
    QTimer::singleShot(0, &controller, [&controller, paths = app.arguments().mid(1)] {
        for (const QString& path : paths)
            controller.openFile(QFileInfo(path).absoluteFilePath());
        controller.finishLaunching();
    });
    QObject::connect(&instance, &SingleInstance::filesHandedOver, &controller, [&window, &controller](const QStringList& files) {
        window.show();
        window.raise();
        window.activateWindow();
        for (const QString& file : files)
            controller.openFile(file);
    });
    return app.exec();
}
