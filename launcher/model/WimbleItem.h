#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class WimbleItem;
class WimbleGroup;

// What holds launcher items: a group, a workset or the collection's top level. A holder owns its
// members; a member knows its holder.
class ItemContainer
{
public:
    virtual ~ItemContainer();
    // Takes the item out of the members; an item that is not a member changes nothing.
    virtual void removeObject(WimbleItem* item) = 0;
    // The QObject behind the holder, so a member notices when its holder is gone.
    virtual QObject* containerObject() = 0;
};

// One launcher entry: an application or document (a path), or, through the subclasses, a group
// or workset. Its attributes dictionary is what it saves; keys it does not know are kept.
// Items are shared: a holder keeps its members, and whoever moves one keeps it meanwhile.
class WimbleItem : public QObject
{
    Q_OBJECT
public:
    using Ptr = std::shared_ptr<WimbleItem>;

    // An application (an "app" bundle or a desktop entry, named without the extension) or a
    // document (named by its whole last component) at the path.
    static Ptr withPath(const QString& path);
    // The item the dictionary describes, of the class its type names (members follow).
    static Ptr fromDictionary(const QVariantMap& dictionary);

    explicit WimbleItem(const QVariantMap& attributes);
    ~WimbleItem() override;

    QVariant objectForKey(const QString& key) const { return m_attributes.value(key); }

    // Leaves the old holder first, then belongs to the new one.
    void setParentGroup(ItemContainer* group);
    ItemContainer* parentGroup() const;
    // Asks the holder to let go of the item; the item still names it as its holder.
    void removeFromParentGroup();
    bool isMemberOfGroup(const ItemContainer* group) const;
    bool inGroup() const { return parentGroup() != nullptr; }

    QString path() const;
    QString name() const;
    QString type() const;
    void setPath(const QString& path);
    void setName(const QString& name);
    void setIsApplication();
    void setIsDocument();

    bool isDocument() const;
    bool isApplication() const;
    // These follow the stored type, not the class.
    bool isGroup() const;
    bool isWorkset() const;

    virtual QVariantMap contentsForSaving();
    // Non-null for groups and worksets (the class, whatever the stored type says).
    virtual WimbleGroup* asGroup() { return nullptr; }

    // Posts WIMBLE_ITEM_CONTENTS_CHANGED about this item on the local notification centre.
    void notifyItemChanged();

protected:
    QVariantMap m_attributes;

private:
    ItemContainer* m_parent = nullptr;
    QPointer<QObject> m_parentObject;
};

// A named list of items, or, with a represented folder, the entries of that folder (built on
// first use).
class WimbleGroup : public WimbleItem, public ItemContainer
{
    Q_OBJECT
public:
    explicit WimbleGroup(const QString& name);
    // Members of the dictionary's "ITEM_MEMBERS" become items of their own classes.
    explicit WimbleGroup(const QVariantMap& dictionary);
    ~WimbleGroup() override;

    static std::shared_ptr<WimbleGroup> folderGroup(const QString& folder);

    void incrementLevel() { ++m_level; }
    int level() const { return m_level; }

    QStringList itemPathArray();
    // The first direct member with that path.
    Ptr itemForPath(const QString& path);

    QVariantMap contentsForSaving() override;
    WimbleGroup* asGroup() override { return this; }

    void addObject(const Ptr& item);
    // False, and nothing changes, for an index outside 0...count.
    bool addObject(const Ptr& item, int index);
    void removeObject(WimbleItem* item) override;
    QObject* containerObject() override { return this; }
    // Moves a member so it lands before the member now at index (index == count: to the end).
    // False, and nothing changes, for a negative index, one past the count, or a non-member.
    bool moveItem(WimbleItem* item, int index);
    int indexOfObject(const WimbleItem* item) const;

    Ptr objectAtIndex(int index);
    int count();
    // The members as they are, without building a folder group's.
    const QList<Ptr>& members() const { return m_items; }
    bool hasMemberArray() const { return m_hasItems; }

    void buildItemArray();
    void setItemsLoaded(bool loaded) { m_loaded = loaded; }
    bool itemsLoaded() const { return m_loaded; }
    void setRepresentedFolder(const QString& folder) { m_folder = folder; }
    QString representedFolder() const { return m_folder; }
    bool isFolderGroup() const { return !m_folder.isEmpty(); }

private:
    void ensureBuilt();

    QList<Ptr> m_items;
    bool m_hasItems = false;
    bool m_loaded = false;
    QString m_folder;
    int m_level = 0;
};

// A group whose members open together.
class WimbleWorkset : public WimbleGroup
{
    Q_OBJECT
public:
    explicit WimbleWorkset(const QString& name);
    explicit WimbleWorkset(const QVariantMap& dictionary);
};
