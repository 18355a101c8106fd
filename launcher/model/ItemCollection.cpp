/*
 * Reads two property lists into memory, one as a tree of items and one as a map of preferences,
 * and writes them back. An item file must pass the shape check before WimbleItem::fromDictionary
 * builds items from it. Edits to items only set m_dirty, here or through the observed
 * notification, and reach the disk at a save; the preference setters write at once. The list owns
 * its items by shared pointer while the items point back to their holder, so both sides must
 * change together.
 */
#include "ItemCollection.h"

#include "AtomicFile.h"
#include "DamagedFiles.h"
#include "ItemFileReadAhead.h"
#include "LibraryPaths.h"
#include "NotificationCenter.h"
#include "PropertyList.h"
#include "WimbleConstants.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>

using namespace Wimble;

namespace {

bool isString(const QVariant& value)
{
    return value.typeId() == QMetaType::QString;
}

// Checks one entry and, through its members, the tree below it; the first fault ends the walk and
// refuses the whole file. Keys not looked for are ignored, and a member list is checked whatever
// the type says.
bool isItemDictionary(const QVariant& value, QString* reason)
{
    // Without a reason wanted no words are made: translations are the main thread's.
    if (value.typeId() != QMetaType::QVariantMap) {
        if (reason)
            *reason = QObject::tr("an entry is not a dictionary");
        return false;
    }
    // One walk over the entries finds the keys: a long item file has tens of thousands of entries,
    // and a look-up per key would compare the keys again for each.
    const QVariantMap item = value.toMap();
    // Null means that the key is absent. The pointers reach into item, so that map must stay alive
    // and unchanged while they are used.
    const QVariant* name = nullptr;
    const QVariant* type = nullptr;
    const QVariant* path = nullptr;
    const QVariant* represented = nullptr;
    const QVariant* members = nullptr;
    for (auto entry = item.cbegin(); entry != item.cend(); ++entry) {
        const QString& key = entry.key();
        if (key == ITEM_NAME)
            name = &entry.value();
        else if (key == ITEM_TYPE)
            type = &entry.value();
        else if (key == ITEM_PATH)
            path = &entry.value();
        else if (key == ITEM_PATH_WE_REPRESENT)
            represented = &entry.value();
        else if (key == ITEM_MEMBERS)
            members = &entry.value();
    }
    if (!name || !isString(*name) || !type || !isString(*type)) {
        if (reason)
            *reason = QObject::tr("an entry has no name or no type");
        return false;
    }
    const std::pair<const QString&, const QVariant*> texts[] = {{ITEM_PATH, path}, {ITEM_PATH_WE_REPRESENT, represented}};
    for (const auto& [key, text] : texts) {
        if (text && !isString(*text)) {
            if (reason)
                *reason = QObject::tr("an entry's %1 is not text").arg(key);
            return false;
        }
    }
    if (members) {
        if (members->typeId() != QMetaType::QVariantList) {
            if (reason)
                *reason = QObject::tr("an entry's members are not a list");
            return false;
        }
        const QVariantList list = members->toList();
        for (const QVariant& member : list) {
            if (!isItemDictionary(member, reason))
                return false;
        }
    }
    return true;
}

// The value is turned into XML in full before the file is touched, so one that cannot be stored
// leaves the old file as it was.
bool writePlist(const QVariant& value, const QString& path, QString* error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const std::optional<QByteArray> xml = PropertyList::toXml(value, error);
    if (!xml)
        return false;
    return AtomicFile::writeFile(path, *xml, error);
}

} // namespace

ItemCollection& ItemCollection::sharedItemCollection()
{
    static ItemCollection* collection = new ItemCollection; // lives as long as the process
    return *collection;
}

ItemCollection::ItemCollection()
{
    loadWimbleItems();
    loadPreferences();
    NotificationCenter::defaultCenter().addObserver(this, WIMBLE_ITEM_CONTENTS_CHANGED, nullptr,
                                                    [this](const Notification&) { contentsChanged(); });
}

ItemCollection::~ItemCollection()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    // Emptied before the items are let go: setParentGroup(nullptr) calls back into removeObject,
    // which then finds nothing. An item that a caller still holds is left without a parent rather
    // than naming a dead collection.
    const QList<Ptr> members = std::exchange(m_items, {});
    for (const Ptr& item : members) {
        if (item->parentGroup() == this)
            item->setParentGroup(nullptr);
    }
}

QString ItemCollection::dataPath() { return LibraryPaths::expandTilde(kWIMBLE_DATA_PATH); }
QString ItemCollection::preferencePath() { return LibraryPaths::expandTilde(kWIMBLE_DOCKPREF_PATH); }
QString ItemCollection::folderPath() { return LibraryPaths::expandTilde(kWIMBLE_FOLDER); }

bool ItemCollection::isItemList(const QVariant& value, QString* reason)
{
    QString why;
    bool ok = value.typeId() == QMetaType::QVariantList;
    if (!ok && reason)
        why = QObject::tr("it is not a list of items");
    if (ok) {
        // Read through a const list: a loop over the copy toList() returns would copy every entry.
        const QVariantList items = value.toList();
        for (const QVariant& item : items) {
            // Passing null on when no reason is wanted keeps translation out of the check, which
            // readItemFile needs because it also runs on the read-ahead thread.
            if (!isItemDictionary(item, reason ? &why : nullptr)) {
                ok = false;
                break;
            }
        }
    }
    if (reason)
        *reason = why;
    return ok;
}

ItemCollection::ItemFile ItemCollection::readItemFile(const QString& path)
{
    ItemFile file;
    // Stamped first: if the file is replaced during the read, the stamp is the old one and a later
    // comparison shows the difference.
    file.stamp = FileStamp::of(path);
    if (!file.stamp.exists)
        return file;
    file.root = PropertyList::read(path, &file.readError);
    file.isItemList = file.root && isItemList(*file.root);
    return file;
}

void ItemCollection::loadWimbleItems()
{
    // With the list already empty, removeObject returns early, so detaching the old items does not
    // set m_dirty.
    const QList<Ptr> old = std::exchange(m_items, {});
    for (const Ptr& item : old) {
        if (item->parentGroup() == this)
            item->setParentGroup(nullptr);
    }
    const QString path = dataPath();
    std::optional<ItemFile> file = ItemFileReadAhead::take(path);
    if (!file)
        file = readItemFile(path);
    if (file->isItemList) {
        const QVariantList entries = file->root->toList();
        m_items.reserve(entries.size());
        for (const QVariant& entry : entries) {
            Ptr item = WimbleItem::fromDictionary(entry.toMap());
            item->setParentGroup(this);
            m_items.append(item);
        }
    } else if (file->stamp.exists) {
        // The read only tells that the shape is wrong, so the check runs a second time here to put
        // the fault into words. A missing file is no damage and just gives an empty launcher.
        QString reason = file->readError;
        if (file->root)
            isItemList(*file->root, &reason);
        DamagedFiles::setAside(path, reason);
    }
    emit itemsReloaded();
}

void ItemCollection::loadPreferences()
{
    // Cleared first, so a missing or damaged file leaves the defaults: no tile image, settings
    // submenu shown.
    m_prefs.clear();
    const QString path = preferencePath();
    if (!QFileInfo::exists(path))
        return;
    QString reason;
    const std::optional<QVariant> root = PropertyList::read(path, &reason);
    if (root && root->typeId() == QMetaType::QVariantMap) {
        m_prefs = root->toMap();
        return;
    }
    if (root)
        reason = QObject::tr("it is not a dictionary");
    DamagedFiles::setAside(path, reason);
}

bool ItemCollection::saveWimbleItems(QString* error)
{
    QVariantList contents;
    for (const Ptr& item : std::as_const(m_items))
        contents.append(item->contentsForSaving());
    return writePlist(contents, dataPath(), error);
}

bool ItemCollection::save(QString* error)
{
    if (!m_dirty)
        return true;
    // Cleared before the write, so that a change reported while it runs marks the collection as
    // unsaved again instead of being lost.
    m_dirty = false;
    if (saveWimbleItems(error))
        return true;
    m_dirty = true; // still unsaved: a later save tries again
    return false;
}

void ItemCollection::addNewWorksetNamed(const QString& name)
{
    addObject(std::make_shared<WimbleWorkset>(name));
}

void ItemCollection::addNewGroupNamed(const QString& name)
{
    addObject(std::make_shared<WimbleGroup>(name));
}

bool ItemCollection::canStorePath(const QString& path)
{
    return PropertyList::storableText(path) == path;
}

bool ItemCollection::addItemPaths(const QStringList& paths)
{
    bool all = true;
    for (const QString& path : paths) {
        // One refused path does not stop the others: of three with the second refused, two are
        // added and the answer is false.
        if (!canStorePath(path)) {
            all = false;
            continue;
        }
        Ptr item = WimbleItem::withPath(path);
        item->setParentGroup(this);
        m_items.append(item);
    }
    m_dirty = true;
    return all;
}

bool ItemCollection::addItemPath(const QString& path)
{
    if (!canStorePath(path))
        return false;
    addObject(WimbleItem::withPath(path));
    return true;
}

ItemCollection::Ptr ItemCollection::itemForPath(const QString& path)
{
    for (const Ptr& item : std::as_const(m_items)) {
        if (item->path() == path)
            return item;
    }
    // The first pass takes groups that are not worksets, the second worksets, both in list order.
    // A represented folder that has not been listed yet is not listed for this search.
    for (const bool worksets : {false, true}) {
        for (const Ptr& item : std::as_const(m_items)) {
            WimbleGroup* group = item->asGroup();
            if (!group || item->isWorkset() != worksets)
                continue;
            if (Ptr found = group->itemForPath(path))
                return found;
        }
    }
    return nullptr;
}

bool ItemCollection::alreadyContainsNamedItem(const QString& name) const
{
    for (const Ptr& item : m_items) {
        if (item->name() == name)
            return true;
    }
    return false;
}

bool ItemCollection::setWimbleImagePath(const std::optional<QString>& path, QString* error)
{
    if (path)
        m_prefs.insert(PREF_WIMBLE_DOCK_ICON, *path);
    else
        m_prefs.remove(PREF_WIMBLE_DOCK_ICON);
    // Forced because removing the image can leave the map empty; an unforced save would then skip
    // the write and leave the old image in the file.
    return savePreferences(true, error);
}

std::optional<QString> ItemCollection::imagePath() const
{
    const QVariant value = m_prefs.value(PREF_WIMBLE_DOCK_ICON);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

bool ItemCollection::setWimbleShowsPreferences(bool shows, QString* error)
{
    m_prefs.insert(PREF_WIMBLE_SHOW_PREFS, shows);
    return savePreferences(true, error);
}

bool ItemCollection::showsPreferences() const
{
    const QVariant value = m_prefs.value(PREF_WIMBLE_SHOW_PREFS);
    // Only a stored boolean false hides the submenu; an absent value or one of another type, such
    // as the number 0, counts as shown.
    return value.typeId() != QMetaType::Bool || value.toBool();
}

bool ItemCollection::savePreferences(bool force, QString* error)
{
    if (m_prefs.isEmpty() && !force)
        return true;
    return writePlist(m_prefs, preferencePath(), error);
}

bool ItemCollection::prefsChanged()
{
    if (!fileAtPathUpdatedSince(preferencePath(), m_lastKnownPrefs, &m_lastKnownPrefs))
        return false;
    loadPreferences();
    return true;
}

bool ItemCollection::hasPreferences() const
{
    return QFileInfo::exists(preferencePath());
}

void ItemCollection::addObject(const Ptr& item)
{
    if (!item)
        return;
    // The caller's reference may be the old holder's own list entry, which setParentGroup removes;
    // this copy keeps the item alive. Setting the parent before appending also takes an item
    // already in this list out of its old place.
    Ptr keep = item;
    keep->setParentGroup(this);
    m_items.append(keep);
    m_dirty = true;
}

bool ItemCollection::addObject(const Ptr& item, int index)
{
    if (!item || index < 0 || index > m_items.size())
        return false;
    Ptr keep = item;
    // The index counts the list before the item leaves it. With A, B, C and A sent to 2, before is
    // 0; setParentGroup leaves B, C, so the index drops to 1 and the result is B, A, C.
    const int before = indexOfObject(keep.get());
    keep->setParentGroup(this);
    if (before >= 0 && before < index)
        --index;
    m_items.insert(qBound(0, index, int(m_items.size())), keep);
    m_dirty = true;
    return true;
}

bool ItemCollection::moveItem(WimbleItem* item, int index)
{
    const int from = indexOfObject(item);
    if (index < 0 || from < 0 || index > m_items.size())
        return false;
    Ptr keep = m_items.takeAt(from);
    // The same counting, with the parent left alone: in A, B, C, D, moving A to 3 takes it out and
    // inserts it at 2, giving B, C, A, D.
    m_items.insert(from < index ? index - 1 : index, keep);
    m_dirty = true;
    return true;
}

void ItemCollection::removeObject(WimbleItem* item)
{
    const int index = indexOfObject(item);
    if (index < 0)
        return;
    Ptr keep = m_items.takeAt(index);
    m_dirty = true;
}

int ItemCollection::indexOfObject(const WimbleItem* item) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).get() == item)
            return i;
    }
    return -1;
}

// A reload replaces the tree, so items handed out earlier are then no longer members, though the
// shared pointers in the returned list keep them alive.
QList<ItemCollection::Ptr> ItemCollection::allItems()
{
    if (m_autoReloads)
        reloadIfNecessary();
    return m_items;
}

ItemCollection::Ptr ItemCollection::itemAtIndex(int index)
{
    if (m_autoReloads)
        reloadIfNecessary();
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.at(index);
}

std::optional<QList<ItemCollection::Ptr>> ItemCollection::itemsOfType(const QString& type)
{
    if (m_autoReloads)
        reloadIfNecessary();
    if (type.isEmpty())
        return std::nullopt;
    QList<Ptr> found;
    for (const Ptr& item : std::as_const(m_items)) {
        if (item->type() == type)
            found.append(item);
    }
    if (found.isEmpty())
        return std::nullopt;
    return found;
}

// known and newStamp may be the same object, since the comparison is done before the write.
// Against a default stamp, an existing file counts as changed.
bool ItemCollection::fileAtPathUpdatedSince(const QString& path, const FileStamp& known, FileStamp* newStamp)
{
    const FileStamp now = FileStamp::of(path);
    if (!now.exists || now == known)
        return false;
    if (newStamp)
        *newStamp = now;
    return true;
}

// The stamp is stored before the load, so a file replaced during the load differs from it and is
// loaded again at the next call.
bool ItemCollection::reloadIfNecessary()
{
    if (!fileAtPathUpdatedSince(dataPath(), m_lastKnownData, &m_lastKnownData))
        return false;
    loadWimbleItems();
    return true;
}

bool ItemCollection::itemCollectionUpdated() const
{
    return fileAtPathUpdatedSince(dataPath(), m_lastKnownData, nullptr);
}
