#pragma once

#include "FileStamp.h"
#include "WimbleItem.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

// The launcher's items and preferences, read from and written to "~/Library/Wimble": the item
// file (an array of item dictionaries, in menu order) and the preference file (a dictionary).
// The collection is the holder of the top-level items. Launchers let it reload the item file
// whenever the file has changed since it was read; the configuration application is the only
// writer. A file that is not of the launcher's shape is set aside as damaged and an empty
// launcher offered. Main thread only.
class ItemCollection : public QObject, public ItemContainer
{
    Q_OBJECT
public:
    using Ptr = WimbleItem::Ptr;

    // The process's collection, made (and loaded) at the first call.
    static ItemCollection& sharedItemCollection();

    // Loads both files of the current HOME.
    ItemCollection();
    ~ItemCollection() override;

    static QString dataPath();       // ~/Library/Wimble/Wimble.plist, expanded
    static QString preferencePath(); // ~/Library/Wimble/Wimble Prefs.plist, expanded
    static QString folderPath();     // ~/Library/Wimble, expanded
    // Whether the value is a list of item dictionaries of the launcher's shape; why not in reason.
    static bool isItemList(const QVariant& value, QString* reason = nullptr);

    // What reading the item file found. Reading changes nothing on disk.
    struct ItemFile
    {
        FileStamp stamp; // taken before reading
        std::optional<QVariant> root;
        bool isItemList = false;
        // Why the file cannot be read; for a file of the wrong shape, isItemList says why.
        QString readError;
    };
    // Safe on any thread: the words of a shape fault are left to the caller (see above).
    static ItemFile readItemFile(const QString& path);

    // Replaces the items with those of the item file (none when it is missing or damaged).
    // Leaves the dirty flag and the remembered file stamps alone.
    void loadWimbleItems();
    // Writes the items atomically, creating the folder when needed. False, with the reason, when
    // the file could not be written (the old file is then untouched).
    bool saveWimbleItems(QString* error = nullptr);
    // Writes only when something changed since the last save; true when nothing had to be written
    // or the write worked.
    bool save(QString* error = nullptr);
    bool isDirty() const { return m_dirty; }

    void addNewWorksetNamed(const QString& name);
    void addNewGroupNamed(const QString& name);
    // A path whose name the item file cannot hold (PropertyList::storableText would change it) is
    // left out, and the answer is false.
    bool addItemPaths(const QStringList& paths);
    bool addItemPath(const QString& path);
    static bool canStorePath(const QString& path);
    // A top-level item with the path, else a direct member of a top-level group, else one of a
    // top-level workset.
    Ptr itemForPath(const QString& path);
    bool alreadyContainsNamedItem(const QString& name) const;

    // The tile image: set it, or remove it with nullopt; the preference file is written at once.
    bool setWimbleImagePath(const std::optional<QString>& path, QString* error = nullptr);
    std::optional<QString> imagePath() const;
    // Whether the launchers show their settings submenu (default yes); written at once.
    bool setWimbleShowsPreferences(bool shows, QString* error = nullptr);
    bool showsPreferences() const;
    // Writes the preferences, unless there are none and force is false.
    bool savePreferences(bool force, QString* error = nullptr);
    // Whether the preference file changed since it was last read; when it did, reads it again.
    bool prefsChanged();
    bool hasPreferences() const;
    QVariantMap preferences() const { return m_prefs; }

    void addObject(const Ptr& item);
    // False, and nothing changes, for an index outside 0...count.
    bool addObject(const Ptr& item, int index);
    bool moveItem(WimbleItem* item, int index);
    void removeObject(WimbleItem* item) override;
    QObject* containerObject() override { return this; }
    int indexOfObject(const WimbleItem* item) const;

    int totalItemCount() const { return int(m_items.size()); }
    QList<Ptr> allItems();
    Ptr itemAtIndex(int index);
    // The top-level items of the type, in order; nullopt when none matches or no type is given.
    std::optional<QList<Ptr>> itemsOfType(const QString& type);

    bool autoReloads() const { return m_autoReloads; }
    void setAutoReloads(bool autoReloads) { m_autoReloads = autoReloads; }
    // Reloads the item file when it changed since it was last read; true when it did.
    bool reloadIfNecessary();
    // Whether the item file changed since it was last read, without reading it.
    bool itemCollectionUpdated() const;
    // Whether the file at path differs from the stamp; stores its stamp in newStamp when it does.
    // A file that cannot be examined never counts as changed.
    static bool fileAtPathUpdatedSince(const QString& path, const FileStamp& known, FileStamp* newStamp);

signals:
    // The whole tree was replaced by a load.
    void itemsReloaded();

private:
    void loadPreferences();
    void contentsChanged() { m_dirty = true; }

    QList<Ptr> m_items;
    QVariantMap m_prefs;
    FileStamp m_lastKnownData;
    FileStamp m_lastKnownPrefs;
    bool m_dirty = false;
    bool m_autoReloads = false;
};
