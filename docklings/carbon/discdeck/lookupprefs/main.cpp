// LookupPrefs: edits the CD player's lookup settings, kept beside this program in the CD
// player's resources.
#include "Bundle.h"
#include "LookupPrefsWindow.h"
#include "SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <clocale>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("LookupPrefs"));

    // Two copies would each write their own settings over the other's.
    SingleInstance instance(QStringLiteral("org.desksuite.LookupPrefs"));
    if (!instance.claim() && instance.handOver({}))
        return 0;

    const Bundle& bundle = Bundle::mainBundle();
    // The settings live in the folder that holds this program's bundle.
    const QString settings = QFileInfo(bundle.bundlePath()).absolutePath() + QStringLiteral("/LookupPrefs.plist");
    LookupPrefsWindow window(settings, bundle.resourcePath() + QStringLiteral("/main.ui"));
    const carbon::Status status = window.Create();
    if (status != carbon::kNoErr) {
        std::fprintf(stderr, "LookupPrefs: the window cannot be made (%d)\n", int(status));
        return int(status) & 0xFF ? int(status) & 0xFF : 1;
    }
    window.LoadSettings();
    QObject::connect(&window, &LookupPrefsWindow::finished, &app, &QApplication::quit);
    QWidget* shown = window.Window();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = shown->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        shown->move(frame.topLeft());
    }
    QObject::connect(&instance, &SingleInstance::filesHandedOver, shown, [&window, shown] {
        window.ReloadIfChangedOnDisk();
        shown->show();
        shown->raise();
        shown->activateWindow();
    });
    shown->show();
    return app.exec();
}
