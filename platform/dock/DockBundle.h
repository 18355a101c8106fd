#pragma once

#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <memory>

// A bundle folder as docklings see it: Contents/Info.plist, Contents/Linux/<executable>,
// Contents/Resources. Read once when opened; nothing is loaded.
class DockBundle
{
public:
    // nullptr, with the reason in error, when the folder has no readable Info.plist dictionary.
    static std::shared_ptr<DockBundle> open(const QString& path, QString* error = nullptr);

    QString path() const { return m_path; }
    QUrl url() const { return QUrl::fromLocalFile(m_path); }
    const QVariantMap& info() const { return m_info; }
    QVariant infoValue(const QString& key) const { return m_info.value(key); }
    QString identifier() const;
    // Empty when Info.plist names no executable, or names one outside Contents/Linux.
    QString executablePath() const;
    QString resourcesPath() const;
    // The file Resources/<name>.<extension> (just <name> with an empty extension); empty when
    // there is none. Names that would leave the Resources folder find nothing.
    QString resourceFile(const QString& name, const QString& extension) const;

private:
    DockBundle(const QString& path, const QVariantMap& info) : m_path(path), m_info(info) {}

    QString m_path;
    QVariantMap m_info;
};

// The bundles the host has loaded, found by identifier the way a dockling finds its own bundle.
namespace LoadedBundles {
void add(const std::shared_ptr<const DockBundle>& bundle);
void remove(const DockBundle* bundle);
// The most recently added bundle with that identifier; nullptr when none is loaded.
std::shared_ptr<const DockBundle> withIdentifier(const QString& identifier);
} // namespace LoadedBundles
