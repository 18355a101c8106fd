/*
 * Exports one function that returns a constant table, whose single entry names the window
 * controller class and holds a factory creating a new one per call.
 */
#include "PluginClassTable.h"
#include "QuillonWindowController.h"

namespace {

const char* const kSkinProtocols[] = {"SkinController", nullptr};

const PluginClassEntry kClasses[] = {
    {"QuillonWindowController", kSkinProtocols, []() -> QObject* { return new QuillonWindowController; }},
};

const PluginClassTable kTable = {kPluginAbiVersion, 1, kClasses};

} // namespace

SUITE_PLUGIN_REGISTRATION const PluginClassTable* SuitePluginClassTable()
{
    return &kTable;
}
