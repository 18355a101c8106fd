#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

class Bundle;

// The skin registry: skin names to the paths of their ".klskin" bundles, from the built-in
// "Skins" folder of the application's plug-ins and from ~/Library/KavelDock/SkinsInstalled.
// A skin name is the bundle's path below the folder searched, without ".klskin"; an installed
// skin replaces a built-in one of the same name. Names only select among the bundles found:
// looking a name up never builds a path from it.
class KLSkinManager
{
public:
    // The registry of the running application, loaded at once.
    KLSkinManager();
    // The same with another plug-ins folder in place of the application's.
    explicit KLSkinManager(const QString& builtInPlugInsPath);

    // Empties the registry, then registers the built-in skins, then the installed ones.
    void loadSkins();
    void loadInternalSkins();
    void loadExternalSkins();

    // Every registered name, in a fixed (sorted) order while the registry is unchanged.
    QStringList availableSkins() const;
    // The skin's bundle when its principal class exists and adopts SkinController; else nothing.
    std::shared_ptr<Bundle> getSkin(const QString& name) const;
    // The names of the built-in skins, in listing order.
    QStringList getUndeletableItems() const;
    bool addSkin(const QString&) { return true; }
    bool deleteSkin(const QString&) { return true; }

    QString skinPath(const QString& name) const { return m_skinDictionary.value(name); }
    QString builtInSkinsFolder() const;
    static QString installedSkinsFolder();

private:
    QMap<QString, QString> m_skinDictionary;
    QString m_builtInPlugInsPath;
};
