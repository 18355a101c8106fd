// Starts as KavelDock does up to its skin chooser, with the start's warm-up (--warm-up) or without,
// and writes what the settled chooser shows: its picture to the file given, and on standard
// output its Cancel button's icon and whether the style gives dialog buttons icons.
//
//   kavel_chooser_probe PICTURE PLUGINS RESOURCES [--warm-up]
#include "DeferredIconStyle.h"
#include "KLSkinManager.h"
#include "KavelController.h"
#include "KavelResources.h"
#include "KavelSkinChooser.h"
#include "KavelStartWarmup.h"

#include <QApplication>
#include <QIcon>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTextStream>

#include <optional>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 4)
        return 2;
    QApplication::setStyle(new DeferredIconStyle);
    KavelResources::setExtraResourceFolder(arguments.at(3));
    std::optional<KavelStartWarmup> warmup;
    if (arguments.contains(QStringLiteral("--warm-up")))
        warmup.emplace();
    KavelController controller(std::make_shared<KLSkinManager>(arguments.at(2)));
    if (warmup) {
        controller.readFirstSkinPictureAhead();
        controller.loadFirstSkin();
        warmup->waitForIconTheme();
    }
    controller.applicationOpenUntitledFile();
    KavelSkinChooser* chooser = controller.skinChooser();
    if (!QTest::qWaitForWindowExposed(chooser))
        return 3;
    QTest::qWait(50);
    QTextStream out(stdout);
    out << "icons " << QApplication::style()->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons) << '\n';
    const QIcon cancel = chooser->cancelButton()->icon();
    out << "cancel icon " << (cancel.isNull() ? "none" : "some") << " named '" << cancel.name() << "'\n";
    for (const QSize& size : cancel.availableSizes())
        out << "size " << size.width() << 'x' << size.height() << '\n';
    out << "scale " << chooser->devicePixelRatio() << '\n';
    out.flush();
    return chooser->grab().toImage().save(arguments.at(1)) ? 0 : 4;
}
