#pragma once

#include "ItemCollection.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QList>

#include <optional>

// The item collection as an outline: top-level items at the root, the members of groups and
// worksets below them. Columns: name (editable, with an icon), type (editable for applications
// and documents), path. Items are dragged out as file lists; drops of file lists add or move
// items as the launcher's rules say. Every change reaches the collection at once.
class ItemOutlineModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Column { NameColumn, TypeColumn, PathColumn, ColumnCount };
    static inline const QString kInternalDragType = QStringLiteral("application/x-wimble-dragged-items");

    explicit ItemOutlineModel(ItemCollection& collection, QObject* parent = nullptr);

    // Makes the groups' icon now, for the first outline to take (a start makes it while the item
    // file is still being read). Taken only while the application's style is the one that made it.
    static QIcon makeFolderIconAhead();

    ItemCollection& collection() { return m_collection; }
    WimbleItem* itemAt(const QModelIndex& index) const;
    WimbleItem::Ptr sharedItemAt(const QModelIndex& index) const;
    QModelIndex indexOf(const WimbleItem* item, int column = 0) const;
    // Rebuilds every row after a change of the tree.
    void reload();

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

signals:
    // The items changed through the outline (an edit or a drop).
    void edited();

private:
    WimbleGroup* groupAt(const QModelIndex& index) const;
    // The members under an index (the collection's top level for the root).
    int childCount(const QModelIndex& parent) const;
    bool acceptsDropOn(const QModelIndex& parent) const;
    void dropPath(const QString& path, const WimbleItem::Ptr& dragged, const QModelIndex& parent, int row);

    const QIcon& folderIcon() const;
    const QIcon& worksetIcon() const;

    ItemCollection& m_collection;
    mutable std::optional<QIcon> m_folderIcon;
    mutable std::optional<QIcon> m_worksetIcon;
    // The items of the drag this outline started, by drag number, so a drop within the outline
    // moves exactly those items.
    mutable QList<WimbleItem::Ptr> m_dragged;
    mutable int m_dragNumber = 0;
};
