#pragma once

#include <QHash>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <mutex>

class PluginClass;
class PluginLoader;

// A bundle folder of any kind (Name.app, .klskin, .klview, .dockling, ...) laid out as
//   Name.ext/Contents/Info.plist            (read through PropertyList)
//   Name.ext/Contents/Linux/<CFBundleExecutable>
//   Name.ext/Contents/Resources/...         (<language>.lproj folders for localized resources)
//   Name.ext/Contents/PlugIns/...
// Its code is loaded on demand through PluginLoader; the principal class is the class of the
// plug-in's table named by the Info.plist key "NSPrincipalClass". Strings tables are property
// lists of string keys and values, "<table>.strings" among the resources.
// What is read from the folder is read once; the reads may come from any thread, loading code
// only from the main thread.
class Bundle : public std::enable_shared_from_this<Bundle>
{
public:
    // The bundle at that folder (the same object for the same folder), or nothing when the
    // path is not a folder.
    static std::shared_ptr<Bundle> bundleWithPath(const QString& path);
    // The same, but nothing, with the reason in error, when the folder has no readable Info.plist
    // dictionary.
    static std::shared_ptr<Bundle> open(const QString& path, QString* error = nullptr);
    // The running program's bundle: the folder three levels above an executable in
    // Name.app/Contents/Linux, else the executable's own folder.
    static Bundle& mainBundle();

    // The loaded bundles, found by identifier the way a plug-in finds its own bundle. load()
    // adds its bundle; a host that loads code itself (dockhost) adds and removes it.
    static void addLoaded(const std::shared_ptr<Bundle>& bundle);
    static void removeLoaded(const Bundle* bundle);
    // The most recently added bundle with that identifier; nullptr when none is loaded.
    static std::shared_ptr<Bundle> loadedBundleWithIdentifier(const QString& identifier);

    QString bundlePath() const { return m_path; }
    QUrl bundleURL() const { return QUrl::fromLocalFile(m_path); }
    QVariantMap infoDictionary() const { return m_info; }
    QVariant objectForInfoDictionaryKey(const QString& key) const { return m_info.value(key); }
    QString identifier() const;
    // Why Info.plist could not be read; empty when it was read.
    QString infoError() const { return m_infoError; }

    // Contents/Linux/<CFBundleExecutable>; empty when the Info.plist names none or names
    // something that is not a plain file name.
    QString executablePath() const;
    QString resourcePath() const;       // Contents/Resources
    QString builtInPlugInsPath() const; // Contents/PlugIns

    // The file "<name>.<type>" (just "<name>" when type is empty) among the resources, first
    // unlocalized, then in the .lproj folder of each of the user's languages, then "en" and
    // "English". Empty when there is none, or when name or type is not a plain file name.
    QString pathForResource(const QString& name, const QString& type) const;

    // The value of key in the strings table "<table>.strings" (table empty: "Localizable"; skins
    // name theirs "LocalizedStrings"); when there is none, value, or key itself when value is empty.
    QString localizedString(const QString& key, const QString& value = {}, const QString& table = {}) const;

    // Loads the executable; true when it is loaded. A failure is logged once and remembered.
    bool load();
    bool isLoaded() const { return m_loader != nullptr; }
    // Why load() failed; empty before and after a load that worked.
    QString loadError() const { return m_loadError; }
    // Loads the bundle; nullptr when it cannot be loaded or its table has no such class.
    const PluginClass* principalClass();
    const PluginClass* classNamed(const QString& name);
    // The principal class when the bundle loads, its table holds it and it adopts the protocol;
    // otherwise nullptr with the reason in error.
    const PluginClass* principalClassConformingTo(const QString& protocol, QString* error = nullptr);

private:
    explicit Bundle(const QString& path);
    QStringList localizationFolders() const;

    QString m_path;
    QVariantMap m_info;
    QString m_infoError;
    std::shared_ptr<PluginLoader> m_loader;
    bool m_loadTried = false;
    QString m_loadError;
    mutable std::mutex m_tablesLock;
    mutable QHash<QString, QVariantMap> m_stringTables;
};
