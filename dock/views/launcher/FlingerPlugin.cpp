/*
 * Exports a one-entry class table through which a host can create the launcher's view controller
 * by name, as a QObject.
 */
#include "KavelLauncherController.h"
#include "PluginClassTable.h"

namespace {

const char* const kViewProtocols[] = {"ViewController", nullptr};

const PluginClassEntry kClasses[] = {
    {"KavelLauncherController", kViewProtocols, []() -> QObject* { return new KavelLauncherController; }},
};

const PluginClassTable kTable = {kPluginAbiVersion, 1, kClasses};

} // namespace

SUITE_PLUGIN_REGISTRATION const PluginClassTable* SuitePluginClassTable()
{
    return &kTable;
}
