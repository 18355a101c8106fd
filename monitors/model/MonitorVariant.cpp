/*
 * Holds the two fixed host descriptions and turns a host's folder order into paths. The rest of
 * the host code reads these settings instead of asking which host it runs in. Each description is
 * built on first use and lasts until the program ends, so callers may keep references to it, as
 * MonitorController does.
 */
#include "MonitorVariant.h"

#include "LibraryPaths.h"

const MonitorVariant& MonitorVariant::heatbay()
{
    // The values are matched to the struct's fields by position, so a field added or moved there
    // must be changed here and in the other host.
    static const MonitorVariant variant{QStringLiteral("Heatbay"),
                                        QStringLiteral("HB_Controller"),
                                        Sample::Temperature,
                                        {ModuleFolder::UserModules, ModuleFolder::PlugIns},
                                        true,
                                        WindowItem::Checkmark,
                                        QStringLiteral("Heatbay.png"),
                                        QStringLiteral("Heatbay.app"),
                                        QStringLiteral("Heatbay"),
                                        QStringLiteral("HeatbayWin_loc")};
    return variant;
}

const MonitorVariant& MonitorVariant::strainbay()
{
    static const MonitorVariant variant{QStringLiteral("Strainbay"),
                                        QStringLiteral("SB_Controller"),
                                        Sample::Load,
                                        {ModuleFolder::PlugIns, ModuleFolder::UserModules},
                                        false,
                                        WindowItem::Title,
                                        QStringLiteral("Strainbay.png"),
                                        QStringLiteral("Strainbay.app"),
                                        QStringLiteral("Strainbay"),
                                        QStringLiteral("StrainbayWin_loc")};
    return variant;
}

// The order decides which of two modules with the same name is used, since the controller keeps
// the first: the user's for Heatbay, the host's own for Strainbay. Folders are listed whether or
// not they exist.
QStringList MonitorVariant::moduleFolders(const QString& plugInsFolder) const
{
    QStringList folders;
    for (ModuleFolder folder : folderOrder) {
        if (folder == ModuleFolder::UserModules)
            folders << LibraryPaths::applicationSupport(name) + QStringLiteral("/Modules");
        else
            folders << plugInsFolder;
    }
    return folders;
}
