#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Everything that differs between the two monitor hosts built from the same sources.
struct MonitorVariant
{
    enum class Sample { Temperature, Load };
    enum class ModuleFolder { UserModules, PlugIns };
    enum class WindowItem { Checkmark, Title };

    QString name;                     // the host's name, the module bundles' extension
    QString controllerClass;          // the application delegate's class name
    Sample sample;                    // taken on a module's request and given at installation
    QList<ModuleFolder> folderOrder;  // module folders in search order
    bool installSizesWindowAndSteps;  // installation sizes the window to the image, steps at once
    WindowItem windowItem;            // how the window menu item shows the window's state
    QString iconFile;                 // among the resources, put back as the icon at quit
    QString loginItemName;            // the bundle name an autostart entry starts
    QString tooltip;
    QString autosaveName;             // the floating window's frame key

    static const MonitorVariant& heatbay();
    static const MonitorVariant& strainbay();

    // The module folders in search order: the user's "~/Library/Application Support/<name>/Modules"
    // and the host bundle's PlugIns folder.
    QStringList moduleFolders(const QString& plugInsFolder) const;
};
