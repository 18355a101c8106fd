/*
 * Exports a one-entry class table through which a host can create the standard skin's window
 * controller by name, as a QObject.
 */
#include "KavelWindowController.h"
#include "PluginClassTable.h"

namespace {

const char* const kSkinProtocols[] = {"SkinController", nullptr};

const PluginClassEntry kClasses[] = {
    {"KavelWindowController", kSkinProtocols, []() -> QObject* { return new KavelWindowController; }},
};

const PluginClassTable kTable = {kPluginAbiVersion, 1, kClasses};

} // namespace

SUITE_PLUGIN_REGISTRATION const PluginClassTable* SuitePluginClassTable()
{
    return &kTable;
}
