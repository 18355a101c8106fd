/*
 * Reads a bundle folder's Info.plist once, answers questions about the bundle from that copy, and
 * keeps a table of loaded bundles that can be searched by identifier. open() creates a DockBundle,
 * whose other paths are built from the cleaned folder path it stores. The LoadedBundles functions
 * share one table, and each takes the lock before touching it.
 */
#include "DockBundle.h"

#include "PropertyList.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// One path component: no separators, not "." or "..".
bool isPlainName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".")
           && name != QLatin1String("..");
}

} // namespace

std::shared_ptr<DockBundle> DockBundle::open(const QString& path, QString* error)
{
    // "/a/b/../C/" becomes "/a/C", and a relative path is fixed now, so a later change of the
    // current folder does not matter.
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString infoPath = clean + QStringLiteral("/Contents/Info.plist");
    QString readError;
    const std::optional<QVariant> info = PropertyList::read(infoPath, &readError);
    if (!info || info->typeId() != QMetaType::QVariantMap) {
        if (error)
            *error = info ? QStringLiteral("%1: not a dictionary").arg(infoPath) : readError;
        return nullptr;
    }
    // The constructor is private, so make_shared cannot reach it.
    return std::shared_ptr<DockBundle>(new DockBundle(clean, info->toMap()));
}

QString DockBundle::identifier() const
{
    return m_info.value(QStringLiteral("CFBundleIdentifier")).toString();
}

QString DockBundle::executablePath() const
{
    const QString name = m_info.value(QStringLiteral("CFBundleExecutable")).toString();
    if (!isPlainName(name))
        return QString();
    return m_path + QStringLiteral("/Contents/Linux/") + name;
}

QString DockBundle::resourcesPath() const
{
    return m_path + QStringLiteral("/Contents/Resources");
}

QString DockBundle::resourceFile(const QString& name, const QString& extension) const
{
    const QString file = extension.isEmpty() ? name : name + QLatin1Char('.') + extension;
    // Checked after joining, so a separator in the extension is caught too.
    if (!isPlainName(file))
        return QString();
    const QString candidate = resourcesPath() + QLatin1Char('/') + file;
    return QFileInfo(candidate).isFile() ? candidate : QString();
}

namespace LoadedBundles {

namespace {
std::mutex& tableLock()
{
    static std::mutex lock;
    return lock;
}
std::vector<std::shared_ptr<const DockBundle>>& table()
{
    static std::vector<std::shared_ptr<const DockBundle>> bundles;
    return bundles;
}
} // namespace

void add(const std::shared_ptr<const DockBundle>& bundle)
{
    if (!bundle)
        return;
    std::lock_guard<std::mutex> guard(tableLock());
    // A bundle added twice has two entries, and one remove() erases both.
    table().push_back(bundle);
}

void remove(const DockBundle* bundle)
{
    std::lock_guard<std::mutex> guard(tableLock());
    auto& bundles = table();
    // Entries are compared by address, so another bundle with the same identifier stays.
    bundles.erase(std::remove_if(bundles.begin(), bundles.end(),
                                 [bundle](const auto& entry) { return entry.get() == bundle; }),
                  bundles.end());
}

std::shared_ptr<const DockBundle> withIdentifier(const QString& identifier)
{
    if (identifier.isEmpty())
        return nullptr;
    std::lock_guard<std::mutex> guard(tableLock());
    const auto& bundles = table();
    // Searching from the end lets the later of two equal identifiers win; once that one is
    // removed, the earlier is found again.
    for (auto it = bundles.rbegin(); it != bundles.rend(); ++it)
        if ((*it)->identifier() == identifier)
            return *it;
    return nullptr;
}

} // namespace LoadedBundles
