#pragma once

#include <QString>

// What tells one metal skin from another: its name (which names its resources and its
// preferences dictionary), its principal class, and the few steps the Ferrule skin does its own way.
struct MetalVariant {
    QString skinName;
    QString controllerClass;
    // The background pattern, an image resource of type "jpg".
    QString backgroundResource;
    // The skin sheet's interface name.
    QString skinPrefsInterface;
    // The edge tab shows its normal picture from the moment it is made (the others show nothing
    // until the pointer first passes).
    bool tabShowsPictureAtLoad = false;

    static const MetalVariant& nocturne();
    static const MetalVariant& saffra();
    static const MetalVariant& carmine();
    static const MetalVariant& azurel();
    static const MetalVariant& ferrule();
    // The variant of that skin name, nullptr for none.
    static const MetalVariant* named(const QString& skinName);
};
