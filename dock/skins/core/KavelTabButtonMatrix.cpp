/*
 * Shows the tabs of a dock as a single column of buttons, one per tab item, and lets them be
 * picked, reordered, dragged out and dropped on. loadTabItems ties each cell to its tab item;
 * transparent cells are filler and count as no tab. A tab drag puts an archive of the tab and a
 * verdict on the shared drag pasteboard, the drop target may overwrite that verdict, and
 * draggedImageEnded reads it afterwards to decide whether to ask about deleting the tab.
 * m_highlighted remembers the cell lit last, so that hovering, dropping and selecting can each
 * turn it off again.
 */
#include "KavelTabButtonMatrix.h"

#include "ArchiveWriter.h"
#include "DragPasteboard.h"
#include "KavelDockDrag.h"
#include "KavelItemData.h"
#include "KavelSkinController.h"
#include "KavelViewData.h"
#include "Sheet.h"
#include "TabView.h"
#include "ViewController.h"

#include <QDropEvent>
#include <QMouseEvent>

#include <cmath>

using namespace KavelDockDrag;

namespace {

const char* const kTabItemKey = "tabItem";

} // namespace

KavelTabButtonMatrix::KavelTabButtonMatrix(QWidget* parent) : ButtonMatrix(parent)
{
    setAcceptDrops(true);
    // A Tab stop, as the tab bar it stands for: the keys pick a tab as a click does.
    setFocusPolicy(Qt::TabFocus);
}

// Keys go through the same clicked() call as a mouse release, after moving the focus to the cell;
// filler cells are passed over.
void KavelTabButtonMatrix::keyClicked(ButtonCell* cell)
{
    if (!cell || cell->isTransparent())
        return;
    setFocusedCell(cell);
    clicked(cell);
}

KavelTabButtonMatrix::~KavelTabButtonMatrix() = default;

void KavelTabButtonMatrix::setController(KavelSkinController* controller)
{
    m_controller = controller;
}

KavelSkinController* KavelTabButtonMatrix::getController() const
{
    return m_controller;
}

void KavelTabButtonMatrix::setTabItem(ButtonCell* cell, TabViewItem* item)
{
    // The guarded pointer turns null when the item is deleted, so tabItemOf then answers nullptr
    // instead of a dangling item. It is stored as QPointer<QObject> because tabItemOf asks the
    // variant for exactly that type.
    if (cell)
        cell->setRepresentedObject(QVariant::fromValue(QPointer<QObject>(item)));
}

TabViewItem* KavelTabButtonMatrix::tabItemOf(const ButtonCell* cell) const
{
    if (!cell || cell->isTransparent())
        return nullptr;
    const QVariant object = cell->representedObject();
    if (!object.canConvert<QPointer<QObject>>())
        return nullptr;
    return qobject_cast<TabViewItem*>(object.value<QPointer<QObject>>().data());
}

void KavelTabButtonMatrix::loadTabItems(const QList<TabViewItem*>& items, int minimumRows, TabViewItem* selected)
{
    // Forgotten before the rows are renewed, as the old cell may not outlive them.
    m_highlighted = nullptr;
    // Three items with a minimum of 5 give five rows, of which only rows 0 to 2 are made opaque
    // and tied to an item.
    renewRows(qMax(int(items.size()), minimumRows), 1);
    for (int row = 0; row < items.size(); ++row) {
        ButtonCell* cell = cellAt(row, 0);
        cell->setTransparent(false);
        cell->setTitle(items.at(row)->label());
        setTabItem(cell, items.at(row));
        if (items.at(row) == selected) {
            selectCell(cell);
            cell->setHighlighted(true);
            m_highlighted = cell;
        }
    }
    if (!selected)
        selectCell(nullptr);
    sizeToCells();
    update();
}

int KavelTabButtonMatrix::tabCount() const
{
    int count = 0;
    for (ButtonCell* cell : cells())
        count += cell->isTransparent() ? 0 : 1;
    return count;
}

void KavelTabButtonMatrix::setHighlightedButton(ButtonCell* cell)
{
    // Only records the cell; lighting it is up to the caller.
    m_highlighted = cell;
}

// Row and column come from the cell lookup whether or not the cell is opaque, so callers must go
// by the returned cell before using them.
ButtonCell* KavelTabButtonMatrix::opaqueCellAt(const QPointF& point, int* row, int* column) const
{
    int cellColumn = 0;
    ButtonCell* cell = cellAtPoint(point.toPoint(), row, &cellColumn);
    if (column)
        *column = cellColumn;
    return cell && !cell->isTransparent() ? cell : nullptr;
}

ButtonCell* KavelTabButtonMatrix::hoverCellAt(const QPointF& point) const
{
    // The top and bottom edges count as outside: with a height of 100, y must lie strictly between
    // 0 and 99.
    return point.y() > 0 && point.y() < height() - 1 ? opaqueCellAt(point) : nullptr;
}

void KavelTabButtonMatrix::ownTabDropped(const KavelViewDataPtr& tab, const QPointF& point)
{
    for (ButtonCell* each : cells())
        each->setHighlighted(false);
    // The row under the drop becomes the tab's new index: a tab dropped on the third button is
    // moved to index 2. A drop beside the buttons leaves the order alone.
    int row = -1;
    if (opaqueCellAt(point, &row) && m_controller)
        m_controller->updateTabOrder(tab->copy(), row);
    // The skin may have loaded its buttons again: the cell is looked up anew.
    if (selectedCell()) {
        if (ButtonCell* target = opaqueCellAt(point))
            selectAndSend(target);
    }
}

void KavelTabButtonMatrix::concludeDragOperation()
{
    // Must run before m_highlighted is replaced, since it turns off the cell remembered there.
    unhighlightUnlessSelected();
    m_highlighted = selectedCell();
}

QWidget* KavelTabButtonMatrix::sheetWindow() const
{
    if (m_skinWindow)
        return m_skinWindow;
    return m_controller ? m_controller->window() : window();
}

void KavelTabButtonMatrix::selectAndSend(ButtonCell* cell)
{
    // The remembered cell may have gone when the rows were renewed. Looking for its address among
    // the current cells avoids touching a deleted one.
    ButtonCell* previous = cells().contains(m_highlighted) ? m_highlighted : nullptr;
    selectCell(cell);
    if (previous && previous != cell)
        previous->setHighlighted(false);
    cell->setHighlighted(true);
    m_highlighted = cell;
    // Sent last, with selection and highlight settled, because a receiver may load the buttons
    // again and the cell is not used after this.
    emit switchViews(cell);
}

void KavelTabButtonMatrix::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A press selects nothing yet, so that dragging a tab does not switch to it; the release or a
    // long enough move decides.
    m_startDragPoint = event->globalPosition();
    m_dragEvent = false;
    m_pressed = true;
}

void KavelTabButtonMatrix::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed || m_dragEvent || !(event->buttons() & Qt::LeftButton))
        return;
    const QPointF now = event->globalPosition();
    const int dx = int(std::trunc(now.x() - m_startDragPoint.x()));
    const int dy = int(std::trunc(now.y() - m_startDragPoint.y()));
    // Truncation makes 3.9 count as 3, so a drag starts once the pointer is at least 4 away from
    // the press in either direction.
    if (dx >= -3 && dx <= 3 && dy >= -3 && dy <= 3)
        return;
    // The tab under the pointer at this moment is the one dragged. Over filler the press stays
    // pending, so the drag can still start on a later move.
    ButtonCell* cell = opaqueCellAt(event->position());
    if (!cell || !tabItemOf(cell))
        return;
    startTabDrag(cell);
}

void KavelTabButtonMatrix::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A press that became a drag ended with the drag: its release selects nothing.
    if (m_pressed && !m_dragEvent) {
        if (ButtonCell* cell = opaqueCellAt(event->position()))
            clicked(cell);
    }
    m_pressed = false;
    m_dragEvent = false;
}

void KavelTabButtonMatrix::startTabDrag(ButtonCell* cell)
{
    const KavelViewDataPtr tab = KavelSkinController::dataOf(tabItemOf(cell));
    const QPixmap image = tabDragImage(this);
    if (!tab || image.isNull())
        return;
    // The archive is made before the pasteboard is touched, so a failure leaves its contents as
    // they were.
    const std::optional<QByteArray> archive = ArchiveWriter::archive(ArchiveObjectPtr(tab));
    if (!archive)
        return;
    DragPasteboard& pasteboard = DragPasteboard::dragPasteboard();
    pasteboard.declareTypes({kPboardType, kInfoType, kTabType}, this);
    pasteboard.setData(*archive, kPboardType);
    // The verdict starts as delete: if no drop target overwrites it, the tab counts as dragged out
    // of the dock.
    pasteboard.setString(kDelete, kInfoType);
    pasteboard.setString(tab->getLabel(), kTabType);
    // Set before runDrag, which comes back only when the drag is over, so that mouse moves
    // arriving meanwhile start no second drag.
    m_dragEvent = true;
    // The image hangs 8 points left of and above the pointer.
    pasteboard.runDrag(this, image, QPoint(8, image.height() - 8),
                       DragPasteboard::OperationCopy | DragPasteboard::OperationLink | DragPasteboard::OperationGeneric
                           | DragPasteboard::OperationPrivate);
    draggedImageEnded();
    // The desktop's drag took the release.
    m_pressed = false;
    m_dragEvent = false;
}

void KavelTabButtonMatrix::draggedImageEnded()
{
    const int tabs = tabCount();
    DragPasteboard& pasteboard = DragPasteboard::dragPasteboard();
    const QString verdict = pasteboard.stringForType(kInfoType);
    const auto dragged = std::dynamic_pointer_cast<KavelViewData>(unarchiveDragged(pasteboard));
    if (!dragged)
        return;
    const KavelViewDataPtr copy = dragged->copy();
    if (verdict == kDontDelete)
        return;
    // A dock's last tab cannot be dragged away: with one tab no question is asked and only the
    // pasteboard is cleared.
    if (tabs > 1 && m_controller) {
        // The answer may come after this matrix is gone. The controller is guarded separately so
        // that the panel can still be released then.
        QPointer<KavelTabButtonMatrix> self(this);
        QPointer<KavelSkinController> controller(m_controller);
        Sheet::beginAlertSheet(KavelSkinController::localized(QStringLiteral("Warning")), QStringLiteral("OK"),
                               KavelSkinController::localized(QStringLiteral("Cancel")), QString(), sheetWindow(),
                               [self, controller, copy](int returnCode) {
                                   if (self)
                                       self->didEndDeleteTabSheet(returnCode, copy);
                                   else if (controller)
                                       controller->setPanelOpen(false);
                               },
                               KavelSkinController::localized(QStringLiteral("Are you sure you wish to delete this tab?")));
        // The panel stays out while the question is up.
        m_controller->setPanelOpen(true);
    }
    // The question works on its captured copy of the tab, so the pasteboard need not wait for the
    // answer.
    clearPasteboard();
}

void KavelTabButtonMatrix::didEndDeleteTabSheet(int returnCode, const KavelViewDataPtr& tab)
{
    // Only the default button, OK, deletes; after any other answer the tab stays. The panel is
    // released either way.
    if (returnCode == Sheet::DefaultReturn && m_controller)
        m_controller->deleteTabData(tab);
    clearPasteboard();
    if (m_controller)
        m_controller->setPanelOpen(false);
}

void KavelTabButtonMatrix::unhighlightUnlessSelected()
{
    // Membership is tested before the pointer is used, as the cell may be gone after a reload. The
    // selected cell keeps its light.
    if (cells().contains(m_highlighted) && m_highlighted != selectedCell())
        m_highlighted->setHighlighted(false);
}

void KavelTabButtonMatrix::hover(QDragMoveEvent* event)
{
    DragPasteboard& pasteboard = DragPasteboard::dragPasteboard();
    // A drag begun in this program has already filled the pasteboard; one from elsewhere has no
    // source, so its data is read from the event.
    if (!pasteboard.dragSource())
        pasteboard.loadFromMimeData(event->mimeData());
    if (pasteboard.availableTypeFromArray({kPboardType, DragPasteboard::FilenamesType, DragPasteboard::StringType})
            .isEmpty()) {
        event->ignore();
        return;
    }
    const QPointF point = event->position();
    ButtonCell* cell = hoverCellAt(point);
    if (cell) {
        if (cell != m_highlighted)
            unhighlightUnlessSelected();
        // The hovered cell is lit beside the selected one, which stays lit, and is remembered so
        // that the next move can turn it off.
        cell->setHighlighted(true);
        m_highlighted = cell;
    } else {
        unhighlightUnlessSelected();
    }
    // Generic, unless the keys or the source leave only copy (or less).
    DragPasteboard::answerDrop(event, DragPasteboard::OperationGeneric);
}

void KavelTabButtonMatrix::dragEnterEvent(QDragEnterEvent* event)
{
    hover(event);
}

void KavelTabButtonMatrix::dragMoveEvent(QDragMoveEvent* event)
{
    hover(event);
}

void KavelTabButtonMatrix::dragLeaveEvent(QDragLeaveEvent*)
{
    unhighlightUnlessSelected();
}

void KavelTabButtonMatrix::dropEvent(QDropEvent* event)
{
    DragPasteboard& pasteboard = DragPasteboard::dragPasteboard();
    if (!pasteboard.dragSource())
        pasteboard.loadFromMimeData(event->mimeData());
    const QPointF point = event->position();
    const int operation = DragPasteboard::dropOperationFor(event, DragPasteboard::OperationGeneric);
    if (operation == DragPasteboard::OperationNone) {
        // A refused drop must still put the highlight back on the selected cell.
        concludeDragOperation();
        event->ignore();
        return;
    }
    if (!pasteboard.hasType(kPboardType)) {
        // Files or text from elsewhere: a drop on the tab's own view.
        if (ViewController* view = KavelSkinController::viewControllerOf(tabItemOf(opaqueCellAt(point))))
            view->addDroppedItem(event);
    } else {
        const ArchiveObjectPtr dragged = unarchiveDragged(pasteboard);
        const auto tab = std::dynamic_pointer_cast<KavelViewData>(dragged);
        const auto item = std::dynamic_pointer_cast<KavelItemData>(dragged);
        // Keeping is the starting answer, so a drop that nothing below accepts never makes the
        // source remove its data.
        QString verdict = kDontDelete;
        if (tab && pasteboard.dragSource() == this) {
            ownTabDropped(tab, point);
        } else if (item) {
            TabViewItem* target = tabItemOf(opaqueCellAt(point));
            ViewController* view = KavelSkinController::viewControllerOf(target);
            auto* source = qobject_cast<QWidget*>(pasteboard.dragSource());
            // The item comes from this very tab when the drag began in the tab's view or in a
            // widget inside it.
            const bool ownTab = source && target && target->view()
                                && (target->view() == source || target->view()->isAncestorOf(source));
            // The source removes the item only when another tab took it by a move: a copy (Ctrl),
            // a drop on its own tab's button, beside the buttons or refused keeps it.
            const bool moved = operation & (DragPasteboard::OperationLink | DragPasteboard::OperationGeneric
                                            | DragPasteboard::OperationMove);
            // The order of the tests matters: an item from its own tab is not added at all, while
            // a copy is added but leaves the verdict at keep.
            if (view && !ownTab && view->addDroppedItem(event) && moved)
                verdict = kLocalDelete;
        } else if (tab && m_controller) {
            // A tab from another dock is copied here, never moved.
            m_controller->addTabData(tab->copy());
        }
        // Written after the drop is handled, for the source to read once its drag has ended.
        pasteboard.setString(verdict, kInfoType);
    }
    concludeDragOperation();
    DragPasteboard::setDropOperation(event, operation);
}
