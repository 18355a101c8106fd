#include "ConfigWindow.h"
#include "ItemCollection.h"
#include "SettingsAlert.h"
#include "SingleInstance.h"

#include <QApplication>
#include <QDir>

#include <clocale>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Wimble Config"));
    // Two copies would each write their own items over the other's.
    SingleInstance instance(QStringLiteral("org.desksuite.WimbleConfig"));
    if (!instance.claim() && instance.handOver({}))
        return 0;
    SettingsAlert::install();
    QDir().mkpath(ItemCollection::folderPath());

    ConfigWindow window(ItemCollection::sharedItemCollection());
    QObject::connect(&instance, &SingleInstance::filesHandedOver, &window, [&window] {
        window.reloadIfChangedOnDisk();
        window.show();
        window.raise();
        window.activateWindow();
    });
    window.show();
    const int status = app.exec();
    window.saveContents();
    return status;
}
