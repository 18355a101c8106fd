/*
 * Turns a bundle folder into an object that answers from its Info.plist, finds its resources and
 * strings, and loads its plug-in code. The constructor reads Info.plist once and keeps either the
 * dictionary or an error text, which open() and load() later go by. Two process-wide collections,
 * bundles opened by path and bundles whose code is loaded, share one mutex. The class lookups go
 * through load(), which tries once and keeps the outcome. Strings tables are read on first use and
 * cached under a mutex of the bundle's own.
 */
#include "Bundle.h"

#include "FileStamp.h"
#include "PluginLoader.h"
#include "PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QtDebug>

#include <algorithm>
#include <vector>

namespace {

// Guards both collections below. It is not recursive, so code that runs while it is held must not
// call bundleWithPath(), addLoaded(), removeLoaded() or loadedBundleWithIdentifier().
std::mutex& registryLock()
{
    static std::mutex lock;
    return lock;
}

// Every bundle opened, by clean absolute path.
QHash<QString, std::shared_ptr<Bundle>>& openedBundles()
{
    static QHash<QString, std::shared_ptr<Bundle>> bundles;
    return bundles;
}

// Kept in the order of adding, which the search from the end relies on. Nothing stops a bundle
// from being in it twice.
std::vector<std::shared_ptr<Bundle>>& loadedBundles()
{
    static std::vector<std::shared_ptr<Bundle>> bundles;
    return bundles;
}

// Holds a name to a single path component, because callers append it to a folder: "a/b" or ".."
// would lead elsewhere.
bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".")
           && name != QLatin1String("..") && !name.contains(QChar(0));
}

// Qt knows the path only once an application object exists; before that, the kernel's link for the
// running process gives it.
QString executableFilePath()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

} // namespace

Bundle::Bundle(const QString& path) : m_path(path)
{
    const QString infoPath = path + QLatin1String("/Contents/Info.plist");
    // A link to nothing or a loop of links is there, and reported for what it is.
    if (FileStamp::of(infoPath).missing()) {
        // Recorded but not logged: mainBundle() also builds a Bundle on a plain executable folder,
        // which needs no Info.plist.
        m_infoError = QStringLiteral("%1 does not exist").arg(infoPath);
        return;
    }
    QString error;
    const std::optional<QVariant> info = PropertyList::read(infoPath, &error);
    if (info && info->metaType().id() == QMetaType::QVariantMap) {
        m_info = info->toMap();
        return;
    }
    m_infoError = info ? QStringLiteral("%1: not a dictionary").arg(infoPath) : error; // the reader's errors name the file
    qWarning().noquote() << "Bundle: cannot read" << m_infoError;
}

std::shared_ptr<Bundle> Bundle::bundleWithPath(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir())
        return nullptr;
    // Different spellings share one entry: "/a/./B.app/" becomes "/a/B.app". Symbolic links are
    // not resolved, so a link and its target are two keys.
    const QString key = QDir::cleanPath(info.absoluteFilePath());
    std::lock_guard<std::mutex> guard(registryLock());
    // A new key gets an empty pointer, filled below. The reference holds because the lock lasts
    // until the pointer is copied for the caller. Entries are not removed, so an opened bundle
    // lives as long as the process.
    std::shared_ptr<Bundle>& slot = openedBundles()[key];
    if (!slot)
        slot.reset(new Bundle(key));
    return slot;
}

std::shared_ptr<Bundle> Bundle::open(const QString& path, QString* error)
{
    std::shared_ptr<Bundle> bundle = bundleWithPath(path);
    // A bundle with an unreadable Info.plist stays registered with its error, so opening it again
    // fails the same way without another read.
    QString why = bundle ? bundle->infoError() : QStringLiteral("%1 is not a bundle folder (no Contents/Info.plist)").arg(path);
    if (why.isEmpty())
        return bundle;
    if (error)
        *error = why;
    return nullptr;
}

Bundle& Bundle::mainBundle()
{
    static const std::shared_ptr<Bundle> main = [] {
        const QFileInfo exe(executableFilePath());
        QDir dir = exe.absoluteDir();
        QString path = dir.absolutePath();
        // For /opt/A.app/Contents/Linux/a the two cdUp() calls lead to /opt/A.app. They change dir
        // even when a later test fails, so path was filled beforehand with the executable's own
        // folder.
        if (dir.dirName() == QLatin1String("Linux") && dir.cdUp() && dir.dirName() == QLatin1String("Contents") && dir.cdUp())
            path = dir.absolutePath();
        return std::shared_ptr<Bundle>(new Bundle(path));
    }();
    return *main;
}

void Bundle::addLoaded(const std::shared_ptr<Bundle>& bundle)
{
    if (!bundle)
        return;
    std::lock_guard<std::mutex> guard(registryLock());
    loadedBundles().push_back(bundle);
}

void Bundle::removeLoaded(const Bundle* bundle)
{
    std::lock_guard<std::mutex> guard(registryLock());
    auto& bundles = loadedBundles();
    // Drops each entry with this address, so one removal undoes repeated adding. The pointer is
    // compared, not dereferenced.
    bundles.erase(std::remove_if(bundles.begin(), bundles.end(), [bundle](const auto& entry) { return entry.get() == bundle; }),
                  bundles.end());
}

std::shared_ptr<Bundle> Bundle::loadedBundleWithIdentifier(const QString& identifier)
{
    // A bundle without an identifier reports an empty one, which an empty argument would otherwise
    // match.
    if (identifier.isEmpty())
        return nullptr;
    std::lock_guard<std::mutex> guard(registryLock());
    const auto& bundles = loadedBundles();
    for (auto it = bundles.rbegin(); it != bundles.rend(); ++it)
        if ((*it)->identifier() == identifier)
            return *it;
    return nullptr;
}

QString Bundle::identifier() const
{
    return m_info.value(QStringLiteral("CFBundleIdentifier")).toString();
}

QString Bundle::executablePath() const
{
    const QString name = m_info.value(QStringLiteral("CFBundleExecutable")).toString();
    if (!isPlainFileName(name))
        return {};
    return m_path + QLatin1String("/Contents/Linux/") + name;
}

QString Bundle::resourcePath() const
{
    return m_path + QLatin1String("/Contents/Resources");
}

QString Bundle::builtInPlugInsPath() const
{
    return m_path + QLatin1String("/Contents/PlugIns");
}

// A user language "de-AT" contributes de-AT.lproj, de_AT.lproj and de.lproj, in that order. A
// repeat is dropped and the earlier place kept, so the user's preference order holds.
QStringList Bundle::localizationFolders() const
{
    QStringList folders;
    const auto add = [&folders](const QString& language) {
        const QString folder = language + QLatin1String(".lproj");
        if (!language.isEmpty() && !folders.contains(folder))
            folders.append(folder);
    };
    for (const QString& language : QLocale().uiLanguages()) {
        add(language);
        add(QString(language).replace(QLatin1Char('-'), QLatin1Char('_')));
        add(language.section(QLatin1Char('-'), 0, 0));
    }
    add(QStringLiteral("en"));
    add(QStringLiteral("English"));
    return folders;
}

QString Bundle::pathForResource(const QString& name, const QString& type) const
{
    if (!isPlainFileName(name) || (!type.isEmpty() && !isPlainFileName(type)))
        return {};
    const QString file = type.isEmpty() ? name : name + QLatin1Char('.') + type;
    const QString resources = resourcePath();
    QString candidate = resources + QLatin1Char('/') + file;
    if (QFileInfo::exists(candidate))
        return candidate;
    for (const QString& folder : localizationFolders()) {
        candidate = resources + QLatin1Char('/') + folder + QLatin1Char('/') + file;
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return {};
}

QString Bundle::localizedString(const QString& key, const QString& value, const QString& table) const
{
    const QString tableName = table.isEmpty() ? QStringLiteral("Localizable") : table;
    // Held during the file read as well, so threads asking for the same table at once read it only
    // once.
    std::lock_guard<std::mutex> guard(m_tablesLock);
    auto it = m_stringTables.find(tableName);
    if (it == m_stringTables.end()) {
        QVariantMap strings;
        const QString path = pathForResource(tableName, QStringLiteral("strings"));
        if (!path.isEmpty()) {
            const std::optional<QVariant> root = PropertyList::read(path);
            if (root && root->metaType().id() == QMetaType::QVariantMap)
                strings = root->toMap();
            else
                qWarning().noquote() << "Bundle: the strings table" << path << "is not a dictionary";
        }
        // A missing or unreadable table is stored as an empty map, so neither the search nor the
        // warning is repeated for that name.
        it = m_stringTables.insert(tableName, strings);
    }
    // A string that is present is returned even when empty; an absent key or a value of another
    // type gets the fallback.
    const QVariant found = it->value(key);
    if (found.metaType().id() == QMetaType::QString)
        return found.toString();
    return value.isEmpty() ? key : value;
}

bool Bundle::load()
{
    if (m_loader)
        return true;
    if (m_loadTried)
        return false;
    // Set before the attempt, which makes a failure final for this object: later calls return
    // false without trying or logging again.
    m_loadTried = true;
    const QString executable = executablePath();
    // Tested first because an unreadable Info.plist also leaves the executable name empty, and the
    // second message would hide the real reason.
    if (!m_infoError.isEmpty())
        m_loadError = m_infoError;
    else if (executable.isEmpty())
        m_loadError = QStringLiteral("%1 names no executable").arg(m_path);
    else
        m_loader = PluginLoader::load(executable, &m_loadError);
    if (!m_loader) {
        qWarning().noquote() << "Bundle: cannot load" << m_path << "-" << m_loadError;
        return false;
    }
    // The list shares ownership, so the bundle and its loader stay alive at least until
    // removeLoaded().
    if (const std::shared_ptr<Bundle> self = weak_from_this().lock())
        addLoaded(self);
    return true;
}

const PluginClass* Bundle::principalClass()
{
    const QString name = m_info.value(QStringLiteral("NSPrincipalClass")).toString();
    // The name is tested first, so a bundle that names no principal class is not loaded just to
    // answer nullptr.
    if (name.isEmpty() || !load())
        return nullptr;
    return m_loader->classNamed(name);
}

const PluginClass* Bundle::classNamed(const QString& name)
{
    if (!load())
        return nullptr;
    return m_loader->classNamed(name);
}

const PluginClass* Bundle::principalClassConformingTo(const QString& protocol, QString* error)
{
    const auto refuse = [error](const QString& why) -> const PluginClass* {
        if (error)
            *error = why;
        return nullptr;
    };
    // Loading comes before the name test here, so a load failure is the reason reported first. On
    // success error is left untouched.
    if (!load())
        return refuse(m_loadError);
    const QString name = m_info.value(QStringLiteral("NSPrincipalClass")).toString();
    if (name.isEmpty())
        return refuse(QStringLiteral("%1 names no principal class").arg(m_path));
    const PluginClass* principal = m_loader->classNamed(name);
    if (!principal)
        return refuse(QStringLiteral("%1: the principal class %2 is not in its class table").arg(m_path, name));
    if (!principal->conformsTo(protocol))
        return refuse(QStringLiteral("%1: the principal class %2 does not adopt %3").arg(m_path, name, protocol));
    return principal;
}
