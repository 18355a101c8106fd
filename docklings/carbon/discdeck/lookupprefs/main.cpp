// LookupPrefs: edits the CD player's lookup settings, kept in the user's preferences folder.
#include "Bundle.h"
#include "LookupPrefsWindow.h"
#include "SingleInstance.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <clocale>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Must follow the QApplication constructor, which on Unix sets the C locale from the
    // environment and could bring back a decimal comma.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("LookupPrefs"));

    // Two copies would each write their own settings over the other's.
    SingleInstance instance(QStringLiteral("org.desksuite.LookupPrefs"));
    // Leaves only when the running copy took the message; if the hand-over fails, this copy
    // carries on by itself.
    if (!instance.claim() && instance.handOver({}))
        return 0;

    const std::unique_ptr<LookupPrefsWindow> made = LookupPrefsWindow::ForProgram(Bundle::mainBundle());
    LookupPrefsWindow& window = *made;
    const carbon::Status status = window.Create();
    if (status != carbon::kNoErr) {
        std::fprintf(stderr, "LookupPrefs: the window cannot be made (%d)\n", int(status));
        // An exit status keeps 8 bits, so -5 ends as 251. A status whose low byte is zero, such as
        // -256, becomes 1 so that it is not taken for success.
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
    // Starting the program again brings this window forward. The file is reread first, so the
    // window does not appear with outdated values, and unsaved edits are kept. With the window as
    // context, the connection ends when it is deleted.
    QObject::connect(&instance, &SingleInstance::filesHandedOver, shown, [&window, shown] {
        window.ReloadIfChangedOnDisk();
        shown->show();
        shown->raise();
        shown->activateWindow();
    });
    shown->show();
    return app.exec();
}
