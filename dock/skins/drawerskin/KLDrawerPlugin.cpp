/*
 * Exports a function that returns a constant, statically stored table of one class; its factory
 * creates a new KLDrawerWindowController at each call.
 */
#include "KLDrawerWindowController.h"
#include "PluginClassTable.h"

namespace {

const char* const kSkinProtocols[] = {"SkinController", nullptr};

const PluginClassEntry kClasses[] = {
    {"KLDrawerWindowController", kSkinProtocols, []() -> QObject* { return new KLDrawerWindowController; }},
};

const PluginClassTable kTable = {kPluginAbiVersion, 1, kClasses};

} // namespace

SUITE_PLUGIN_REGISTRATION const PluginClassTable* SuitePluginClassTable()
{
    return &kTable;
}
