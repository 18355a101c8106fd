#pragma once

#include "Bundle.h"
#include "PropertyList.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

// Dockling bundles for tests: the built test docklings, and copies or new bundles in temporary
// folders that live as long as the test process.
namespace TestBundles {

inline QString builtDockling(const QString& name)
{
    return QStringLiteral(TEST_DOCKLINGS_DIR "/") + name + QStringLiteral(".dockling");
}

inline QString newFolder()
{
    static std::vector<std::unique_ptr<QTemporaryDir>> folders;
    folders.push_back(std::make_unique<QTemporaryDir>());
    return folders.back()->path();
}

inline bool editInfo(const QString& bundle, const std::function<void(QVariantMap&)>& edit)
{
    const QString infoPath = bundle + QStringLiteral("/Contents/Info.plist");
    const std::optional<QVariant> info = PropertyList::read(infoPath);
    if (!info)
        return false;
    QVariantMap map = info->toMap();
    edit(map);
    return PropertyList::write(map, infoPath);
}

// A copy of a whole bundle folder, its Info.plist changed by edit.
inline QString copyBundle(const QString& source, const std::function<void(QVariantMap&)>& edit = {})
{
    const QString target = newFolder() + QLatin1Char('/') + QFileInfo(source).fileName();
    QDirIterator it(source, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString copy = target + file.mid(source.size());
        QDir().mkpath(QFileInfo(copy).path());
        QFile::copy(file, copy);
    }
    if (edit)
        editInfo(target, edit);
    return target;
}

// A new bundle folder <name>.dockling with that Info.plist and those files in its Resources.
inline QString writeBundle(const QString& name, const QVariantMap& info, const QStringList& resources = {})
{
    const QString bundle = newFolder() + QLatin1Char('/') + name + QStringLiteral(".dockling");
    QDir().mkpath(bundle + QStringLiteral("/Contents/Resources"));
    QDir().mkpath(bundle + QStringLiteral("/Contents/Linux"));
    PropertyList::write(info, bundle + QStringLiteral("/Contents/Info.plist"));
    for (const QString& file : resources)
        QFile::copy(file, bundle + QStringLiteral("/Contents/Resources/") + QFileInfo(file).fileName());
    return bundle;
}

// A bundle counted among the loaded ones while this lives.
class Loaded
{
public:
    explicit Loaded(const QString& path) : bundle(Bundle::open(path))
    {
        if (bundle)
            Bundle::addLoaded(bundle);
    }
    ~Loaded()
    {
        if (bundle)
            Bundle::removeLoaded(bundle.get());
    }
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
    std::shared_ptr<Bundle> bundle;
};

inline QString testDocklingResource(const QString& name)
{
    return builtDockling(QStringLiteral("TestDockling")) + QStringLiteral("/Contents/Resources/") + name;
}

} // namespace TestBundles
