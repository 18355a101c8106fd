/*
 * Finds the skins on disk and hands them out by name. Loading walks the built-in folder and then
 * the installed one, and turns each path ending in the skin extension into a name and a full path
 * in one dictionary. The list of available names comes from that dictionary, while a bundle is
 * opened only when its name is asked for and is returned only if its principal class conforms to
 * the skin controller protocol. Names added to the folders later show up after another load.
 */
#include "KLSkinManager.h"

#include "Bundle.h"
#include "LibraryPaths.h"
#include "PluginLoader.h"
#include "SkinController.h"

#include <QDir>
#include <QFileInfo>
#include <QtDebug>

namespace {

const QString kSkinExtension = QStringLiteral("klskin");
// Deeper folders than this are not looked into; a skin folder is never that deep.
constexpr int kMaxListingDepth = 16;

// Relative paths of the entries with the extension "klskin" (exactly) below folder, in listing
// order, without descending into them; other folders are descended into, symbolic links to
// folders are not (they could loop).
void listSkins(const QString& folder, const QString& relative, int depth, QStringList* found)
{
    // The top folder has depth 0, so folders down to depth 16 are listed and one at depth 17 adds
    // nothing.
    if (depth > kMaxListingDepth)
        return;
    const QDir dir(relative.isEmpty() ? folder : folder + QLatin1Char('/') + relative);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString path = relative.isEmpty() ? entry.fileName() : relative + QLatin1Char('/') + entry.fileName();
        // This test comes before the folder test, so a skin is recorded as one entry and its inner
        // folders are not searched. A plain file or a link with the extension is recorded too.
        if (entry.suffix() == kSkinExtension) {
            found->append(path);
        } else if (entry.isDir() && !entry.isSymLink()) {
            listSkins(folder, path, depth + 1, found);
        }
    }
}

QString nameOf(const QString& relativePath)
{
    // Cuts the extension and its dot: "Sub/Blue.klskin" has 15 characters, 15 - 6 - 1 = 8 remain,
    // which gives "Sub/Blue". The argument must end in the extension, as the paths from listSkins
    // do.
    return relativePath.left(relativePath.size() - kSkinExtension.size() - 1);
}

} // namespace

KLSkinManager::KLSkinManager() : KLSkinManager(Bundle::mainBundle().builtInPlugInsPath()) {}

KLSkinManager::KLSkinManager(const QString& builtInPlugInsPath) : m_builtInPlugInsPath(builtInPlugInsPath)
{
    loadSkins();
}

QString KLSkinManager::builtInSkinsFolder() const
{
    return QFileInfo(m_builtInPlugInsPath + QLatin1String("/Skins/KLStandard.klskin")).path();
}

QString KLSkinManager::installedSkinsFolder()
{
    return LibraryPaths::library() + QLatin1String("/KavelDock/SkinsInstalled");
}

void KLSkinManager::loadSkins()
{
    // The order decides between equal names: installed skins are inserted last, so they replace a
    // built-in skin of the same name.
    m_skinDictionary.clear();
    loadInternalSkins();
    loadExternalSkins();
}

void KLSkinManager::loadInternalSkins()
{
    QStringList found;
    listSkins(builtInSkinsFolder(), QString(), 0, &found);
    for (const QString& relative : std::as_const(found)) {
        const QString name = nameOf(relative);
        // An entry called just ".klskin" has no name: it yields an empty string, or "Sub/" inside
        // a sub-folder.
        if (!name.isEmpty() && !name.endsWith(QLatin1Char('/')))
            m_skinDictionary.insert(name, m_builtInPlugInsPath + QLatin1String("/Skins/") + relative);
    }
}

void KLSkinManager::loadExternalSkins()
{
    const QString folder = installedSkinsFolder();
    QStringList found;
    listSkins(folder, QString(), 0, &found);
    for (const QString& relative : std::as_const(found)) {
        const QString name = nameOf(relative);
        if (!name.isEmpty() && !name.endsWith(QLatin1Char('/')))
            m_skinDictionary.insert(name, folder + QLatin1Char('/') + relative);
    }
}

QStringList KLSkinManager::availableSkins() const
{
    return m_skinDictionary.keys();
}

std::shared_ptr<Bundle> KLSkinManager::getSkin(const QString& name) const
{
    const auto it = m_skinDictionary.constFind(name);
    if (it == m_skinDictionary.cend())
        return nullptr;
    std::shared_ptr<Bundle> bundle = Bundle::bundleWithPath(*it);
    if (!bundle)
        return nullptr;
    QString why;
    if (!bundle->principalClassConformingTo(SkinController::kProtocolName, &why)) {
        qWarning().noquote() << "KLSkinManager: skin" << name << "refused:" << why;
        return nullptr;
    }
    return bundle;
}

QStringList KLSkinManager::getUndeletableItems() const
{
    QStringList found;
    // Reads the built-in folder afresh instead of the dictionary, where an installed skin may have
    // taken over a built-in name.
    listSkins(builtInSkinsFolder(), QString(), 0, &found);
    QStringList names;
    names.reserve(4);
    for (const QString& relative : std::as_const(found)) {
        const QString name = nameOf(relative);
        if (!name.isEmpty() && !name.endsWith(QLatin1Char('/')))
            names.append(name);
    }
    return names;
}
