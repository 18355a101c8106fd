/*
 * Keeps an item as the dictionary it has in the item file and reads name, path and type from
 * there, so keys unknown to this code survive a load and a save. Groups own their members by
 * shared pointer; members point back to their holder, and setParentGroup moves them by way of the
 * old holder's removeObject. Setters and group edits post a notification, by which the collection
 * learns that it has unsaved changes. A group that represents a folder is filled from disk at the
 * first count() or objectAtIndex().
 */
#include "WimbleItem.h"

#include "DesktopEntry.h"
#include "NotificationCenter.h"
#include "WimbleConstants.h"
#include "WimbleLog.h"
#include "Workspace.h"

#include <QDir>
#include <QFileInfo>

using namespace Wimble;

ItemContainer::~ItemContainer() = default;

// ---- WimbleItem ----

WimbleItem::Ptr WimbleItem::withPath(const QString& path)
{
    const QFileInfo info(path);
    QVariantMap attributes;
    attributes.insert(ITEM_PATH, path);
    const QString suffix = info.suffix();
    // The suffix test is case-sensitive. "Notes.v2.app" becomes an application named "Notes.v2";
    // "report.txt" is a document and keeps its full file name; a desktop file counts as an
    // application only if the workspace agrees.
    if (suffix == QLatin1String("app") || (suffix == QLatin1String("desktop") && Workspace::shared().isApplication(path))) {
        QString name = info.completeBaseName();
        if (suffix == QLatin1String("desktop")) {
            const QString shown = DesktopEntry::read(path).value(QStringLiteral("Name"));
            if (!shown.isEmpty())
                name = shown;
        }
        attributes.insert(ITEM_NAME, name);
        attributes.insert(ITEM_TYPE, LP_APPLICATION_TYPE);
    } else {
        attributes.insert(ITEM_NAME, info.fileName());
        attributes.insert(ITEM_TYPE, LP_DOCUMENT_TYPE);
    }
    return std::make_shared<WimbleItem>(attributes);
}

WimbleItem::Ptr WimbleItem::fromDictionary(const QVariantMap& dictionary)
{
    // An unknown type becomes a plain item that keeps its type text for saving.
    const QString type = dictionary.value(ITEM_TYPE).toString();
    if (type == LP_GROUP_TYPE)
        return std::make_shared<WimbleGroup>(dictionary);
    if (type == LP_WORKSET_TYPE)
        return std::make_shared<WimbleWorkset>(dictionary);
    return std::make_shared<WimbleItem>(dictionary);
}

WimbleItem::WimbleItem(const QVariantMap& attributes) : m_attributes(attributes) {}

WimbleItem::~WimbleItem() = default;

ItemContainer* WimbleItem::parentGroup() const
{
    return m_parentObject ? m_parent : nullptr;
}

// The caller must hold a reference of its own: leaving the old holder may drop the last one, and
// the fields below are written after that. Setting the present parent again also takes the item
// out of that holder's list, so the caller must insert it afterwards.
void WimbleItem::setParentGroup(ItemContainer* group)
{
    if (parentGroup())
        removeFromParentGroup();
    m_parent = group;
    m_parentObject = group ? group->containerObject() : nullptr;
}

void WimbleItem::removeFromParentGroup()
{
    qCDebug(wimbleLog).noquote() << "Wimble Item : Removing from parent" << name();
    if (ItemContainer* parent = parentGroup())
        parent->removeObject(this);
}

bool WimbleItem::isMemberOfGroup(const ItemContainer* group) const
{
    return group && parentGroup() == group;
}

QString WimbleItem::path() const { return m_attributes.value(ITEM_PATH).toString(); }
QString WimbleItem::name() const { return m_attributes.value(ITEM_NAME).toString(); }
QString WimbleItem::type() const { return m_attributes.value(ITEM_TYPE).toString(); }

void WimbleItem::setPath(const QString& path)
{
    m_attributes.insert(ITEM_PATH, path);
    notifyItemChanged();
}

void WimbleItem::setName(const QString& name)
{
    m_attributes.insert(ITEM_NAME, name);
    notifyItemChanged();
}

void WimbleItem::setIsApplication()
{
    m_attributes.insert(ITEM_TYPE, LP_APPLICATION_TYPE);
    notifyItemChanged();
}

void WimbleItem::setIsDocument()
{
    m_attributes.insert(ITEM_TYPE, LP_DOCUMENT_TYPE);
    notifyItemChanged();
}

bool WimbleItem::isDocument() const { return type() == LP_DOCUMENT_TYPE; }
bool WimbleItem::isApplication() const { return type() == LP_APPLICATION_TYPE; }
bool WimbleItem::isGroup() const { return type() == LP_GROUP_TYPE; }
bool WimbleItem::isWorkset() const { return type() == LP_WORKSET_TYPE; }

QVariantMap WimbleItem::contentsForSaving()
{
    return m_attributes;
}

void WimbleItem::notifyItemChanged()
{
    NotificationCenter::defaultCenter().postNotification(WIMBLE_ITEM_CONTENTS_CHANGED, this);
}

// ---- WimbleGroup ----

WimbleGroup::WimbleGroup(const QString& name)
    : WimbleItem(QVariantMap{{ITEM_NAME, name}, {ITEM_TYPE, LP_GROUP_TYPE}})
{
}

WimbleGroup::WimbleGroup(const QVariantMap& dictionary) : WimbleItem(dictionary)
{
    // m_hasItems tells an empty member list from none: a group without the key is saved without it
    // until something is added or its folder is listed.
    if (dictionary.contains(ITEM_MEMBERS)) {
        m_hasItems = true;
        const QVariantList members = dictionary.value(ITEM_MEMBERS).toList();
        for (const QVariant& member : members) {
            Ptr item = fromDictionary(member.toMap());
            item->setParentGroup(this);
            m_items.append(item);
        }
    }
    m_folder = dictionary.value(ITEM_PATH_WE_REPRESENT).toString();
}

WimbleGroup::~WimbleGroup()
{
    // Members that live on (held by a caller) must not name a holder that is gone.
    const QList<Ptr> members = std::exchange(m_items, {});
    for (const Ptr& item : members) {
        if (item->parentGroup() == this)
            item->setParentGroup(nullptr);
    }
}

std::shared_ptr<WimbleGroup> WimbleGroup::folderGroup(const QString& folder)
{
    // The name is the last path component, so "/data/Music" gives "Music"; a trailing slash would
    // give an empty name.
    auto group = std::make_shared<WimbleGroup>(QFileInfo(folder).fileName());
    group->setRepresentedFolder(folder);
    return group;
}

QStringList WimbleGroup::itemPathArray()
{
    QStringList paths;
    const int n = count();
    for (int i = 0; i < n; ++i)
        paths.append(m_items.at(i)->path());
    return paths;
}

// Looks at the members present now and does not list a represented folder first, unlike count()
// and objectAtIndex().
WimbleItem::Ptr WimbleGroup::itemForPath(const QString& path)
{
    for (const Ptr& item : std::as_const(m_items)) {
        if (item->path() == path)
            return item;
    }
    return nullptr;
}

QVariantMap WimbleGroup::contentsForSaving()
{
    // Written from m_items as it stands, nested groups included; a folder not yet listed keeps the
    // members it was loaded with.
    if (m_hasItems) {
        QVariantList members;
        for (const Ptr& item : std::as_const(m_items))
            members.append(item->contentsForSaving());
        m_attributes.insert(ITEM_MEMBERS, members);
    }
    if (!m_folder.isEmpty())
        m_attributes.insert(ITEM_PATH_WE_REPRESENT, m_folder);
    return m_attributes;
}

void WimbleGroup::addObject(const Ptr& item)
{
    if (!item)
        return;
    qCDebug(wimbleLog).noquote() << "Adding" << item->name() << "to group" << name();
    Ptr keep = item; // leaving its old holder must not free it
    m_hasItems = true;
    keep->setParentGroup(this);
    m_items.append(keep);
    notifyItemChanged();
}

bool WimbleGroup::addObject(const Ptr& item, int index)
{
    if (!item || index < 0 || index > m_items.size())
        return false;
    Ptr keep = item;
    // Noted before setParentGroup can shift the list: of four members, the one at 1 sent to 4
    // leaves three, and the index becomes 3, the end. Such a move posts two notifications, the
    // first while the item is in no list; moveItem posts one.
    const int before = indexOfObject(keep.get());
    m_hasItems = true;
    keep->setParentGroup(this); // may take it out of this very list
    if (before >= 0 && before < index)
        --index;
    m_items.insert(qBound(0, index, int(m_items.size())), keep);
    notifyItemChanged();
    return true;
}

void WimbleGroup::removeObject(WimbleItem* item)
{
    const int index = indexOfObject(item);
    // No notification for an item that is not in the list: the destructor and buildItemArray empty
    // the list first and so detach their members silently.
    if (index < 0)
        return;
    Ptr keep = m_items.takeAt(index); // freed only once the list is consistent again
    notifyItemChanged();
}

bool WimbleGroup::moveItem(WimbleItem* item, int index)
{
    const int from = indexOfObject(item);
    if (index < 0 || from < 0 || index > m_items.size())
        return false;
    Ptr keep = m_items.takeAt(from);
    // The index counts the list before the removal, so moving the member at 1 to 1 or to 2 leaves
    // the order as it was.
    m_items.insert(from < index ? index - 1 : index, keep);
    notifyItemChanged();
    return true;
}

int WimbleGroup::indexOfObject(const WimbleItem* item) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).get() == item)
            return i;
    }
    return -1;
}

// Lists the folder once: m_loaded is set even when the listing came back empty, so later calls do
// not go to the disk again. Callers check ranges after this, since it can replace m_items.
void WimbleGroup::ensureBuilt()
{
    if (!m_folder.isEmpty() && !m_loaded)
        buildItemArray();
}

WimbleItem::Ptr WimbleGroup::objectAtIndex(int index)
{
    ensureBuilt();
    if (!m_hasItems || index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.at(index);
}

int WimbleGroup::count()
{
    ensureBuilt();
    return m_hasItems ? int(m_items.size()) : 0;
}

// Replaces the members with the folder's entries. Nothing here posts a notification, so listing a
// folder does not by itself mark the collection as unsaved.
void WimbleGroup::buildItemArray()
{
    const QList<Ptr> old = std::exchange(m_items, {});
    for (const Ptr& item : old) {
        if (item->parentGroup() == this)
            item->setParentGroup(nullptr);
    }
    m_hasItems = true;
    // Sorted by name, hidden entries left out; "." and ".." are no entries.
    const QDir folder(m_folder);
    const QStringList entries = folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System,
                                                 QDir::Name);
    for (const QString& entry : entries) {
        if (entry.startsWith(QLatin1Char('.')))
            continue;
        const QString path = m_folder + QLatin1Char('/') + entry;
        Ptr member;
        if (QFileInfo(path).isDir())
            member = folderGroup(path);
        else
            member = withPath(path);
        member->setParentGroup(this);
        m_items.append(member);
    }
    m_loaded = true;
}

// ---- WimbleWorkset ----

WimbleWorkset::WimbleWorkset(const QString& name) : WimbleGroup(name)
{
    // The base constructor has just stored the group type; this overwrites it, so that a saved
    // workset is read back as one.
    m_attributes.insert(ITEM_TYPE, LP_WORKSET_TYPE);
}

WimbleWorkset::WimbleWorkset(const QVariantMap& dictionary) : WimbleGroup(dictionary) {}
