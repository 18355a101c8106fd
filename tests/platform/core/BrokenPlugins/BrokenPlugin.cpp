// One plug-in, built once per fault (FAULT_*), so that each class-table check has a bundle that
// trips it. Without a fault macro it is a sound plug-in whose principal class adopts "Checked".
#include "PluginClassTable.h"

#include <QObject>

namespace {

#if defined(FAULT_NOT_CONFORMING)
const char* const kProtocols[] = {"SomethingElse", nullptr};
#else
const char* const kProtocols[] = {"Checked", nullptr};
#endif

#if defined(FAULT_MISSING_CLASS)
const char* const kClassName = "NotThePrincipal";
#else
const char* const kClassName = "BrokenPrincipal";
#endif

#if defined(FAULT_WRONG_ABI)
constexpr quint32 kAbi = kPluginAbiVersion + 1;
#else
constexpr quint32 kAbi = kPluginAbiVersion;
#endif

const PluginClassEntry kClasses[] = {{kClassName, kProtocols, []() -> QObject* { return new QObject; }}};
const PluginClassTable kTable = {kAbi, 1, kClasses};

} // namespace

#if defined(FAULT_NO_REGISTRATION)
// Exported under another name, so the loader finds no registration function.
SUITE_PLUGIN_REGISTRATION const PluginClassTable* SomeOtherFunction()
{
    return &kTable;
}
#else
SUITE_PLUGIN_REGISTRATION const PluginClassTable* SuitePluginClassTable()
{
    return &kTable;
}
#endif
