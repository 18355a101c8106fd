/*
 * Shows the item collection as a tree and turns edits and drops into changes of it. No rows are
 * stored: index() asks the collection or a group for a member and puts its raw pointer in the
 * index, and parent() finds the way back through the item's parentGroup(). An index is therefore
 * good only while the collection still holds its item. A drag leaves shared pointers and a number
 * in the model; dropMimeData() recognises its own drag by that number, passes each path to
 * dropPath() and then resets the model. Accepted edits and drops end with edited().
 */
#include "ItemOutlineModel.h"

#include "FileIconCache.h"
#include "WimbleConstants.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMimeData>
#include <QStyle>
#include <QPointer>
#include <QUrl>

#include <utility>

using namespace Wimble;

namespace {

// The QPointer turns null when its style is destroyed, so a later style at the same address is not
// taken for the one that made the icon.
struct AheadIcon
{
    QPointer<QStyle> style;
    QIcon icon;
};

// Holds at most one icon, filled by makeFolderIconAhead() and emptied by the first folderIcon()
// that has to make its own.
std::optional<AheadIcon>& folderIconAhead()
{
    static std::optional<AheadIcon> ahead;
    return ahead;
}

} // namespace

QIcon ItemOutlineModel::makeFolderIconAhead()
{
    // A static's initializer runs once, so repeated calls register only one clean-up routine.
    static const bool released = [] {
        // Pixmaps go before the application that made them.
        qAddPostRoutine([] { folderIconAhead().reset(); });
        return true;
    }();
    Q_UNUSED(released);
    QStyle* style = QApplication::style();
    folderIconAhead() = AheadIcon{style, style->standardIcon(QStyle::SP_DirIcon)};
    return folderIconAhead()->icon;
}

ItemOutlineModel::ItemOutlineModel(ItemCollection& collection, QObject* parent)
    : QAbstractItemModel(parent), m_collection(collection)
{
}

const QIcon& ItemOutlineModel::folderIcon() const
{
    // Made when first drawn: an empty outline needs no icon theme and no image plug-in.
    if (!m_folderIcon) {
        // Taking the icon empties the slot, so a second model asks the style itself. An icon made
        // by another style is dropped here and made again.
        const std::optional<AheadIcon> ahead = std::exchange(folderIconAhead(), std::nullopt);
        QStyle* style = QApplication::style();
        m_folderIcon = ahead && ahead->style == style ? ahead->icon : style->standardIcon(QStyle::SP_DirIcon);
    }
    return *m_folderIcon;
}

const QIcon& ItemOutlineModel::worksetIcon() const
{
    // The style's icon stands in when the icon theme has no such folder picture. The result is
    // kept, so the theme is searched once per model.
    if (!m_worksetIcon)
        m_worksetIcon = QIcon::fromTheme(QStringLiteral("folder-documents"),
                                         QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    return *m_worksetIcon;
}

void ItemOutlineModel::reload()
{
    // A reset makes views drop the indexes they hold, and with them the selection and the opened
    // rows.
    beginResetModel();
    endResetModel();
}

WimbleItem* ItemOutlineModel::itemAt(const QModelIndex& index) const
{
    // The pointer is the one index() or indexOf() stored, so an index from another model must not
    // be passed in.
    return index.isValid() ? static_cast<WimbleItem*>(index.internalPointer()) : nullptr;
}

WimbleGroup* ItemOutlineModel::groupAt(const QModelIndex& index) const
{
    WimbleItem* item = itemAt(index);
    return item ? item->asGroup() : nullptr;
}

WimbleItem::Ptr ItemOutlineModel::sharedItemAt(const QModelIndex& index) const
{
    if (!index.isValid())
        return nullptr;
    // The index holds only a raw pointer. To get an owning one, the item is fetched again from its
    // holder by row.
    const QModelIndex up = parent(index);
    if (!up.isValid())
        return m_collection.itemAtIndex(index.row());
    WimbleGroup* group = groupAt(up);
    return group ? group->objectAtIndex(index.row()) : nullptr;
}

int ItemOutlineModel::childCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return m_collection.totalItemCount();
    // Only the first column has children, as Qt's views expect; otherwise each row would carry its
    // subtree once per column.
    if (parent.column() != 0)
        return 0;
    WimbleGroup* group = groupAt(parent);
    return group ? group->count() : 0;
}

QModelIndex ItemOutlineModel::index(int row, int column, const QModelIndex& parent) const
{
    // This check also protects the groupAt(parent) call below: a parent that is no group counts 0
    // members, so even row 0 fails here (0 >= 0) and the null group is not reached.
    if (row < 0 || column < 0 || column >= ColumnCount || row >= childCount(parent))
        return {};
    WimbleItem::Ptr item = parent.isValid() ? groupAt(parent)->objectAtIndex(row) : m_collection.itemAtIndex(row);
    return item ? createIndex(row, column, item.get()) : QModelIndex();
}

// Finds the row by searching the item's holder, then checks that each enclosing group can itself
// be reached from the collection. The third member of a top-level group gets row 2; a member of a
// group that has been taken out of the collection gets an invalid index.
QModelIndex ItemOutlineModel::indexOf(const WimbleItem* item, int column) const
{
    if (!item)
        return {};
    ItemContainer* holder = item->parentGroup();
    if (holder == &m_collection) {
        const int row = m_collection.indexOfObject(item);
        return row < 0 ? QModelIndex() : createIndex(row, column, const_cast<WimbleItem*>(item));
    }
    auto* group = dynamic_cast<WimbleGroup*>(holder);
    if (!group)
        return {};
    const int row = group->indexOfObject(item);
    if (row < 0 || !indexOf(group).isValid())
        return {};
    return createIndex(row, column, const_cast<WimbleItem*>(item));
}

QModelIndex ItemOutlineModel::parent(const QModelIndex& child) const
{
    WimbleItem* item = itemAt(child);
    if (!item)
        return {};
    // A holder that is no group gives the invalid index, which stands for the root. Parents are
    // given in column 0, indexOf()'s default, to match childCount().
    auto* group = dynamic_cast<WimbleGroup*>(item->parentGroup());
    return group ? indexOf(group) : QModelIndex();
}

int ItemOutlineModel::rowCount(const QModelIndex& parent) const
{
    return childCount(parent);
}

int ItemOutlineModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

// May answer true where rowCount() gives 0: an empty group can still be opened.
bool ItemOutlineModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return m_collection.totalItemCount() > 0;
    // Groups and worksets can be opened; a folder group is read only when opened.
    return parent.column() == 0 && groupAt(parent) != nullptr;
}

QVariant ItemOutlineModel::data(const QModelIndex& index, int role) const
{
    WimbleItem* item = itemAt(index);
    if (!item)
        return {};
    switch (index.column()) {
    case NameColumn:
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return item->name();
        if (role == Qt::DecorationRole) {
            // Asked before asGroup(), which a workset answers too; the other way round worksets
            // would show the folder icon.
            if (item->isWorkset())
                return worksetIcon();
            if (item->asGroup())
                return folderIcon();
            return FileIconCache::shared().iconForFile(item->path());
        }
        break;
    case TypeColumn:
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return item->type();
        break;
    case PathColumn:
        if (role == Qt::DisplayRole) {
            if (WimbleGroup* group = item->asGroup())
                return group->representedFolder();
            return item->path();
        }
        break;
    default: break;
    }
    // Reached from each column whose switch case did not answer the role, so the whole row shares
    // one tooltip.
    if (role == Qt::ToolTipRole)
        return item->path();
    return {};
}

bool ItemOutlineModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    WimbleItem* item = itemAt(index);
    if (!item || role != Qt::EditRole)
        return false;
    if (index.column() == NameColumn) {
        const QString name = value.toString();
        // An empty or unchanged name is refused, so edited() is not sent for an edit that changes
        // nothing.
        if (name.isEmpty() || name == item->name())
            return false;
        item->setName(name);
    } else if (index.column() == TypeColumn && !item->asGroup()) {
        const QString type = value.toString();
        if (type == item->type())
            return false;
        // Only these two types can be set; another text leaves the item as it was and sends no
        // signal.
        if (type == LP_APPLICATION_TYPE)
            item->setIsApplication();
        else if (type == LP_DOCUMENT_TYPE)
            item->setIsDocument();
        else
            return false;
    } else {
        return false;
    }
    // Reports the full row, columns 0 to 2, whichever cell was edited.
    emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(ColumnCount - 1));
    emit edited();
    return true;
}

QVariant ItemOutlineModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn: return tr("Name");
    case TypeColumn: return tr("Type");
    case PathColumn: return tr("Path");
    default: return {};
    }
}

Qt::ItemFlags ItemOutlineModel::flags(const QModelIndex& index) const
{
    // The invalid index is the root, so files can be dropped on the outline's empty space.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    WimbleItem* item = itemAt(index);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == NameColumn)
        flags |= Qt::ItemIsEditable;
    if (index.column() == TypeColumn && !item->asGroup())
        flags |= Qt::ItemIsEditable;
    // Groups take drops but cannot be dragged; plain items are the reverse.
    if (item->asGroup()) {
        if (acceptsDropOn(index))
            flags |= Qt::ItemIsDropEnabled;
    } else {
        flags |= Qt::ItemIsDragEnabled;
    }
    return flags;
}

QStringList ItemOutlineModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list"), kInternalDragType};
}

QMimeData* ItemOutlineModel::mimeData(const QModelIndexList& indexes) const
{
    QList<WimbleItem::Ptr> items;
    for (const QModelIndex& index : indexes) {
        // A selected row may bring one index per column; counting only the first lists its item
        // once instead of three times.
        if (index.column() != 0)
            continue;
        WimbleItem::Ptr item = sharedItemAt(index);
        if (!item)
            continue;
        // Groups and worksets are not files: such a drag is refused.
        if (item->asGroup() || item->isGroup() || item->isWorkset())
            return nullptr;
        items.append(item);
    }
    if (items.isEmpty())
        return nullptr;
    QList<QUrl> urls;
    for (const WimbleItem::Ptr& item : std::as_const(items))
        urls.append(QUrl::fromLocalFile(item->path()));
    auto* mime = new QMimeData;
    mime->setUrls(urls);
    // Kept in the same order as the URLs, because dropMimeData() pairs paths and items by
    // position.
    m_dragged = items;
    // The number is raised before it is written, so the first drag carries 1, and data from an
    // earlier drag no longer matches m_dragNumber.
    mime->setData(kInternalDragType, QByteArray::number(++m_dragNumber));
    return mime;
}

Qt::DropActions ItemOutlineModel::supportedDropActions() const
{
    return Qt::MoveAction | Qt::CopyAction | Qt::LinkAction;
}

Qt::DropActions ItemOutlineModel::supportedDragActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}

bool ItemOutlineModel::acceptsDropOn(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return true;
    // Onto groups and worksets only; a folder group shows its folder, and members dropped into
    // it (or into groups inside it) would vanish when it is read again.
    for (QModelIndex at = parent; at.isValid(); at = this->parent(at)) {
        WimbleGroup* group = groupAt(at);
        if (!group || group->isFolderGroup())
            return false;
    }
    return true;
}

bool ItemOutlineModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex& parent) const
{
    // A drop may land on the type or path cell, so the target is moved to column 0, where groups
    // have their members. An invalid parent stays invalid and means the top level.
    return data && data->hasUrls() && acceptsDropOn(parent.sibling(parent.row(), 0));
}

bool ItemOutlineModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int, const QModelIndex& parentIndex)
{
    // Beyond this test the action plays no part: a copy of an item already in the collection moves
    // it too.
    if (!data || !data->hasUrls() || action == Qt::IgnoreAction)
        return false;
    const QModelIndex target = parentIndex.sibling(parentIndex.row(), 0);
    if (!acceptsDropOn(target))
        return false;
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    // A file whose name the item file cannot hold would come back as another name.
    const bool ownDrag = data->data(kInternalDragType) == QByteArray::number(m_dragNumber);
    // Data without the internal type reads as an empty array, which equals no number, not even
    // "0", so drops from other programs are filtered. An own drag keeps all its paths, so their
    // count can still match m_dragged.
    if (!ownDrag)
        paths.removeIf([](const QString& path) { return !ItemCollection::canStorePath(path); });
    if (paths.isEmpty())
        return false;
    QList<WimbleItem::Ptr> dragged;
    // Pairing by position needs equal counts. Otherwise the list stays empty, value(i) below gives
    // null and dropPath() looks each item up by its path.
    if (data->data(kInternalDragType) == QByteArray::number(m_dragNumber) && m_dragged.size() == paths.size())
        dragged = m_dragged;

    // The target group is held by the model's index until the reset below; members keep their
    // own references while they move.
    for (int i = 0; i < paths.size(); ++i)
        dropPath(paths.at(i), dragged.value(i), target, row);
    m_dragged.clear();
    reload();
    emit edited();
    return true;
}

// Settles one path: a folder from outside becomes a folder group, an unknown file a new item, and
// an item already present is moved, not added twice. An invalid parent gives a null target,
// meaning the top level.
void ItemOutlineModel::dropPath(const QString& path, const WimbleItem::Ptr& dragged, const QModelIndex& parent, int row)
{
    WimbleGroup* target = groupAt(parent);
    const QFileInfo info(path);
    // A directory named Foo.app goes on as a single item, while a plain Foo becomes a folder
    // group. Items of an own drag skip this test, whatever their path is.
    if (!dragged && info.isDir() && info.suffix() != QLatin1String("app")) {
        // A folder from outside becomes a folder group at the end of the top level.
        m_collection.addObject(WimbleGroup::folderGroup(path));
        return;
    }
    WimbleItem::Ptr found = dragged ? dragged : m_collection.itemForPath(path);
    if (!found) {
        if (!target) {
            m_collection.addItemPath(path);
        } else {
            WimbleItem::Ptr item = WimbleItem::withPath(path);
            // The row is -1 when the drop lands on the group itself and not between its members.
            // Then, or when the group refuses that row, the item is added without a position.
            if (row < 0 || !target->addObject(item, row))
                target->addObject(item);
        }
        return;
    }
    if (!target) {
        if (found->parentGroup() == &m_collection) {
            m_collection.moveItem(found.get(), row);
        } else {
            // The shared pointer found keeps the item alive between leaving its group and joining
            // the top level.
            found->removeFromParentGroup();
            if (row < 0 || !m_collection.addObject(found, row))
                m_collection.addObject(found);
        }
        return;
    }
    // Within the same group the item is only reordered; taking it out and adding it again is for a
    // change of holder.
    if (found->isMemberOfGroup(target)) {
        target->moveItem(found.get(), row);
        return;
    }
    m_collection.removeObject(found.get());
    if (row < 0 || !target->addObject(found, row))
        target->addObject(found);
}
