/*
 * Describes the five metal skins as constants, each built on first use and shared from then on.
 * The lookup by name returns a pointer to one of these same objects, so callers must not delete
 * it.
 */
#include "MetalVariant.h"

namespace {

MetalVariant plain(const char* name)
{
    const QString skin = QString::fromLatin1(name);
    // Values follow the order of the struct's fields; "Saffra" gives SaffraWindowController and
    // SaffraPrefs.
    return {skin, skin + QStringLiteral("WindowController"), QStringLiteral("ButtonBackground"),
            skin + QStringLiteral("Prefs"), false};
}

} // namespace

const MetalVariant& MetalVariant::nocturne()
{
    static const MetalVariant variant = plain("Nocturne");
    return variant;
}

const MetalVariant& MetalVariant::saffra()
{
    static const MetalVariant variant = plain("Saffra");
    return variant;
}

const MetalVariant& MetalVariant::carmine()
{
    static const MetalVariant variant = plain("Carmine");
    return variant;
}

const MetalVariant& MetalVariant::azurel()
{
    static const MetalVariant variant = plain("Azurel");
    return variant;
}

const MetalVariant& MetalVariant::ferrule()
{
    // Spelled out because its background, interface name and load flag differ from what plain
    // would give.
    static const MetalVariant variant = {QStringLiteral("Ferrule"), QStringLiteral("FerruleWindowController"),
                                         QStringLiteral("DkBackground"), QStringLiteral("FerruleSkinPrefs"), true};
    return variant;
}

const MetalVariant* MetalVariant::named(const QString& skinName)
{
    for (const MetalVariant* variant : {&nocturne(), &saffra(), &carmine(), &azurel(), &ferrule()}) {
        // The match is exact, upper and lower case included.
        if (variant->skinName == skinName)
            return variant;
    }
    return nullptr;
}
