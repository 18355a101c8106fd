#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

class PluginClass;
class PluginLoader;

// A bundle folder laid out as
//   Name.ext/Contents/Info.plist            (read through PropertyList)
//   Name.ext/Contents/Linux/<CFBundleExecutable>
//   Name.ext/Contents/Resources/...         (<language>.lproj folders for localized resources)
//   Name.ext/Contents/PlugIns/...
// Its code is loaded on demand through PluginLoader; the principal class is the class of the
// plug-in's table named by the Info.plist key "NSPrincipalClass". Strings tables are property
// lists of string keys and values, "<table>.strings" among the resources.
// Main thread only.
class Bundle
{
public:
    // The bundle at that folder (the same object for the same folder), or nothing when the
    // path is not a folder.
    static std::shared_ptr<Bundle> bundleWithPath(const QString& path);
    // The running program's bundle: the folder three levels above an executable in
    // Name.app/Contents/Linux, else the executable's own folder.
    static Bundle& mainBundle();

    QString bundlePath() const { return m_path; }
    QVariantMap infoDictionary() const { return m_info; }
    QVariant objectForInfoDictionaryKey(const QString& key) const { return m_info.value(key); }

    // Contents/Linux/<CFBundleExecutable>; empty when the Info.plist names none or names
    // something that is not a plain file name.
    QString executablePath() const;
    QString resourcePath() const;       // Contents/Resources
    QString builtInPlugInsPath() const; // Contents/PlugIns

    // The file "<name>.<type>" (just "<name>" when type is empty) among the resources, first
    // unlocalized, then in the .lproj folder of each of the user's languages, then "en" and
    // "English". Empty when there is none, or when name or type is not a plain file name.
    QString pathForResource(const QString& name, const QString& type) const;

    // The value of key in the strings table (table empty: "Localizable"); when there is none,
    // value, or key itself when value is empty.
    QString localizedString(const QString& key, const QString& value = {}, const QString& table = {}) const;

    // Loads the executable; true when it is loaded. A failure is logged once and remembered.
    bool load();
    bool isLoaded() const { return m_loader != nullptr; }
    // Loads the bundle; nullptr when it cannot be loaded or its table has no such class.
    const PluginClass* principalClass();
    const PluginClass* classNamed(const QString& name);

private:
    explicit Bundle(const QString& path);
    QStringList localizationFolders() const;

    QString m_path;
    QVariantMap m_info;
    std::shared_ptr<PluginLoader> m_loader;
    bool m_loadTried = false;
    mutable QHash<QString, QVariantMap> m_stringTables;
};
