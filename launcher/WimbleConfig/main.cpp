#include "ConfigWindow.h"
#include "DeferredIconStyle.h"
#include "FileIconCache.h"
#include "FontConfigurationLoader.h"
#include "ItemCollection.h"
#include "ItemFileReadAhead.h"
#include "ItemOutlineModel.h"
#include "LargePageHeap.h"
#include "SettingsAlert.h"
#include "SingleInstance.h"
#include "StartWarmUps.h"

#include <QApplication>
#include <QtDebug>
#include <QDir>
#include <QFileInfo>

#include <clocale>
#include <optional>
#include <thread>

namespace {

// About five hundred items.
constexpr qint64 kLongItemFile = 128 * 1024;

} // namespace

int main(int argc, char** argv)
{
    // A long item list fills megabytes of fresh heap (its items, the outline's rows), a page fault
    // per 4 KB unless the heap grows in large pages; a short one only pays for the large pages.
    const QString itemFile = ItemCollection::dataPath();
    const bool longList = QFileInfo(itemFile).size() >= kLongItemFile;
    if (longList)
        LargePageHeap::enable();
    FontConfigurationLoader fonts;
    // A long item list takes as long to read as the application object takes to make.
    ItemFileReadAhead items(itemFile);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setStyle(new DeferredIconStyle);
    QApplication::setApplicationName(QStringLiteral("Wimble Config"));
    // Rows show file icons, whose first one loads the image plug-ins.
    std::optional<std::jthread> imagePlugins;
    if (items.mayHoldItems())
        imagePlugins.emplace(StartWarmUps::loadImagePlugins);
    // Two copies would each write their own items over the other's. The bus answers while the
    // fonts are set up; nothing is written before the answer.
    SingleInstance instance(QStringLiteral("org.desksuite.WimbleConfig"));
    instance.startClaim();
    fonts.wait();
    // While the bus answers, the file icon the rows show first is made (the theme looked up, the
    // pictures decoded; the outline asks the cache for it at its first paint), and for a long list
    // the groups' icon, which the outline needs to measure its rows. Both only read.
    if (items.mayHoldItems())
        FileIconCache::shared().iconForFile(QString());
    if (longList)
        ItemOutlineModel::makeFolderIconAhead();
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
    // One last try for edits the window let go when asked; the person has already been told.
    QString error;
    if (window.writeItems(&error) == ConfigWindow::SaveOutcome::Failed)
        qWarning().noquote() << "Wimble Config: the launcher items could not be saved:" << error;
    return status;
}
