#include "DiskwrightController.h"
#include "DiskwrightWindow.h"
#include "ProcessStepRunner.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QTimer>

#include <clocale>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Diskwright"));
    QApplication::setQuitOnLastWindowClosed(false);
    UserDefaults::setApplicationDomain(QStringLiteral("org.desksuite.Diskwright"));

    ProcessStepRunner runner;
    DiskwrightController controller(runner);
    DiskwrightWindow window(controller);
    const bool started = controller.start();
    window.show();
    if (!started) {
        // The missing-folder alert is shown for a moment, then the application ends.
        QTimer::singleShot(3000, &app, &QApplication::quit);
    }
    return app.exec();
}
