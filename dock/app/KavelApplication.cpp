#include "KavelApplication.h"

#include "DeferredIconStyle.h"
#include "FontConfigurationLoader.h"
#include "IconThemeIndexLoader.h"
#include "KavelArchiving.h"
#include "KavelController.h"
#include "KavelDocument.h"
#include "KavelStartWarmup.h"
#include "LargePageHeap.h"
#include "SettingsAlert.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QFileInfo>
#include <clocale>

namespace KavelApplication {

int run(int argc, char** argv)
{
    // A dock of thousands of items is megabytes of fresh memory, touched at once when it opens.
    LargePageHeap::enable();
    FontConfigurationLoader fonts;
    IconThemeIndexLoader iconTheme;
    QApplication app(argc, argv);
    // Qt adopts the user's locale; numbers are always written and read the C way.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setStyle(new DeferredIconStyle);
    // The bus connection, image plug-ins, file types and the icon theme get ready while KavelDock
    // looks for a running copy and reads its docks.
    KavelStartWarmup warmup;
    QApplication::setApplicationName(QStringLiteral("KavelDock"));
    QApplication::setDesktopFileName(QStringLiteral("org.desksuite.KavelDock"));
    UserDefaults::setApplicationDomain(QStringLiteral("org.desksuite.KavelDock"));
    SettingsAlert::install();
    KavelArchiving::registerClasses();

    KavelController controller;
    // Files handed over by the desktop ("Open with"): docks are opened, skins installed, by the
    // KavelDock already running when there is one. A name relative to this start's folder means
    // nothing to the running copy nor to the next start, so each is made absolute here.
    QStringList files;
    for (const QString& file : app.arguments().mid(1))
        files.append(file.isEmpty() ? file : QFileInfo(file).absoluteFilePath());
    // What the skin chooser needs and no text does is done while Qt's fonts get ready.
    if (files.isEmpty() && controller.startShowsSkinChooser()) {
        controller.readFirstSkinPictureAhead();
        controller.loadFirstSkin();
    }
    if (controller.handOverToRunningInstance(files))
        return 0;
    fonts.wait();
    controller.applicationDidFinishLaunching();
    // Windows and their icons are made from here on.
    warmup.waitForIconTheme();

    for (const QString& file : files)
        controller.openDocumentWithContentsOfFile(file, true);
    if (controller.documents().isEmpty())
        controller.applicationOpenUntitledFile();
    iconTheme.release();
    return app.exec();
}

} // namespace KavelApplication
