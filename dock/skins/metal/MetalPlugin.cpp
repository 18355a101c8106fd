// The registration of one metal skin bundle; METAL_VARIANT names its variant.
#include "MetalVariant.h"
#include "MetalWindowController.h"
#include "PluginClassTable.h"

#ifndef METAL_VARIANT
#error "METAL_VARIANT names the skin this bundle is built for"
#endif
#define METAL_STRINGIFY2(x) #x
#define METAL_STRINGIFY(x) METAL_STRINGIFY2(x)

namespace {

const MetalVariant& bundleVariant()
{
    // The macro's text is pasted after the scope operator, so it must be the exact name of a
    // static MetalVariant function.
    return MetalVariant::METAL_VARIANT();
}

const char* const kSkinProtocols[] = {"SkinController", nullptr};

const QByteArray& className()
{
    // kClasses keeps a pointer into these bytes, so they must outlive the call. A local static is
    // also ready whenever the table's initialiser first asks for it.
    static const QByteArray name = bundleVariant().controllerClass.toLatin1();
    return name;
}

const PluginClassEntry kClasses[] = {
    {className().constData(), kSkinProtocols, []() -> QObject* { return new MetalWindowController(bundleVariant()); }},
};

const PluginClassTable kTable = {kPluginAbiVersion, 1, kClasses};

} // namespace

SUITE_PLUGIN_REGISTRATION const PluginClassTable* SuitePluginClassTable()
{
    return &kTable;
}
