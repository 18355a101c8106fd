/*
 * Turns mouse gestures on the tab strip into tab selection, the add sheet, the settings and drags
 * of whole tabs. A press only records where it began; a move past the threshold archives the tab's
 * data to the drag pasteboard and runs the drag, while a release without a drag acts as the click.
 * The pasteboard's info string links the two ends of a drag: it starts as "Delete", an accepted
 * drop here rewrites it, and the source reads it once runDrag has returned to decide whether to
 * ask about deletion.
 */
#include "KavelTabView.h"

#include "ArchiveReader.h"
#include "ArchiveWriter.h"
#include "DragPasteboard.h"
#include "KavelArchiving.h"
#include "KavelItemData.h"
#include "KavelResources.h"
#include "KavelViewData.h"
#include "KavelWindowController.h"
#include "Sheet.h"
#include "ViewController.h"

#include <QDropEvent>
#include <QMouseEvent>
#include <QStyle>

#include <cmath>

namespace {

const QString kPboardType = QStringLiteral("KLDockPboardType");
const QString kInfoType = QStringLiteral("KLDockInfo");
const QString kTabType = QStringLiteral("KLDockTab");

ArchiveObjectPtr unarchiveDragged(const DragPasteboard& pasteboard)
{
    const QByteArray data = pasteboard.dataForType(kPboardType);
    if (data.isEmpty())
        return nullptr;
    // Only classes on the allowed list are decoded, since the bytes may come from a drag started
    // elsewhere.
    const std::optional<QVariant> root = ArchiveReader::unarchive(data, KavelArchiving::allowedClasses());
    // A root that is a plain value and not an archived object counts as nothing, so callers need
    // only test for null.
    if (!root || root->metaType() != QMetaType::fromType<ArchiveObjectPtr>())
        return nullptr;
    return root->value<ArchiveObjectPtr>();
}

QPixmap tabDragImage(const QWidget* widget)
{
    const QImage folder = KavelResources::image(QStringLiteral("folder"));
    if (!folder.isNull())
        return QPixmap::fromImage(folder);
    // The application ships no picture of its own: the desktop's folder icon stands in.
    return widget->style()->standardIcon(QStyle::SP_DirIcon).pixmap(32, 32);
}

} // namespace

KavelTabView::KavelTabView(QWidget* parent) : TabView(parent)
{
}

// The last two positions belong to the fixed tabs, so with five tabs only indexes 0 to 2 pass. A
// null item, as found over empty space, gives false.
bool KavelTabView::isDockTab(const TabViewItem* item) const
{
    return item && item->label() != kAddLabel && item->label() != kInfoLabel
           && indexOfTabViewItem(item) < numberOfTabViewItems() - 2;
}

bool KavelTabView::selectableByKey(const TabViewItem* item) const
{
    return isDockTab(item);
}

void KavelTabView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const TabViewItem* item = tabViewItemAtPoint(event->position().toPoint());
    // Arms the "+" click: the release opens the add sheet only when the press began on "+" too.
    if (item && item->label() == kAddLabel)
        m_newTab = true;
    m_dragEvent = false;
    m_pressed = true;
    m_startDragPoint = event->globalPosition();
}

void KavelTabView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed || m_dragEvent || !(event->buttons() & Qt::LeftButton))
        return;
    const QPointF now = event->globalPosition();
    // Truncation toward zero makes 3.9 count as 3, so a drag needs a full 4 units on either axis:
    // a move of (2, -4) starts one, a move of (3, 3.9) does not.
    const int dx = int(std::trunc(now.x() - m_startDragPoint.x()));
    const int dy = int(std::trunc(now.y() - m_startDragPoint.y()));
    if (dx >= -3 && dx <= 3 && dy >= -3 && dy <= 3)
        return;
    TabViewItem* item = tabViewItemAtPoint(event->position().toPoint());
    if (!item || item->label() == kAddLabel || item->label() == kInfoLabel)
        return;
    startTabDrag(item);
}

void KavelTabView::startTabDrag(TabViewItem* item)
{
    const QPixmap image = tabDragImage(this);
    if (item != selectedTabViewItem())
        selectTabViewItem(item);
    if (image.isNull() || !m_controller)
        return;
    ViewController* controller = KavelSkinController::viewControllerOf(item);
    // A tab without a view controller can be dragged too: its data then comes from the item
    // itself.
    const KavelViewDataPtr tab = controller ? controller->getData() : KavelSkinController::dataOf(item);
    if (!tab)
        return;
    const std::optional<QByteArray> archive = ArchiveWriter::archive(ArchiveObjectPtr(tab));
    if (!archive)
        return;
    DragPasteboard& pasteboard = DragPasteboard::dragPasteboard();
    pasteboard.declareTypes({kPboardType, kInfoType, kTabType}, this);
    pasteboard.setData(*archive, kPboardType);
    // Deletion is the default outcome; it is called off only when the receiver of the drop
    // rewrites this string.
    pasteboard.setString(QStringLiteral("Delete"), kInfoType);
    pasteboard.setString(tab->getLabel(), kTabType);
    // Set before the drag runs, so that mouse events arriving meanwhile neither start a second
    // drag nor open the settings.
    m_dragEvent = true;
    // The image hangs 8 points left of and above the pointer.
    pasteboard.runDrag(this, image, QPoint(8, image.height() - 8),
                       DragPasteboard::OperationCopy | DragPasteboard::OperationLink | DragPasteboard::OperationGeneric
                           | DragPasteboard::OperationPrivate);
    // Must come after runDrag, because it reads from the info string what the drop decided.
    draggedImageEnded();
    // The desktop's drag took the release.
    m_pressed = false;
    m_newTab = false;
    m_dragEvent = false;
}

void KavelTabView::clearDragPasteboard()
{
    DragPasteboard::dragPasteboard().declareTypes({kPboardType, kInfoType, kTabType}, nullptr);
}

void KavelTabView::draggedImageEnded()
{
    DragPasteboard& pasteboard = DragPasteboard::dragPasteboard();
    const auto dragged = std::dynamic_pointer_cast<KavelViewData>(unarchiveDragged(pasteboard));
    // The sheet's answer needs its own copy of the data, since the pasteboard is cleared before
    // this method returns.
    const KavelViewDataPtr copy = dragged ? dragged->copy() : nullptr;
    const bool keep = pasteboard.stringForType(kInfoType) == QLatin1String("Don't Delete");
    // The count includes the two fixed tabs, so more than three means at least two dock tabs: with
    // four the user is asked, with three the only dock tab left stays.
    if (!keep && copy && m_controller && numberOfTabViewItems() > 3) {
        // The view may be gone by the time the sheet is answered; the guarded pointer then turns
        // the answer into nothing.
        QPointer<KavelTabView> self(this);
        Sheet::beginAlertSheet(KavelSkinController::localized(QStringLiteral("Warning")), QStringLiteral("OK"),
                               KavelSkinController::localized(QStringLiteral("Cancel")), QString(),
                               m_controller->window(),
                               [self, copy](int returnCode) {
                                   if (self)
                                       self->didEndDeleteTabSheet(returnCode, copy);
                               },
                               KavelSkinController::localized(QStringLiteral("Are you sure you wish to delete this tab?")));
    }
    clearDragPasteboard();
}

void KavelTabView::didEndDeleteTabSheet(int returnCode, const KavelViewDataPtr& tab)
{
    // The controller is tested again because it may have gone while the sheet was up. Any answer
    // but the default button keeps the tab.
    if (returnCode == Sheet::DefaultReturn && m_controller)
        m_controller->deleteTabData(tab);
    clearDragPasteboard();
}

void KavelTabView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    TabViewItem* item = tabViewItemAtPoint(event->position().toPoint());
    if (item && m_controller) {
        // A dock tab is selected by where the release falls, whatever was pressed; "+" also needs
        // the press to have begun on it.
        if (isDockTab(item)) {
            selectTabViewItem(item);
        } else if (item->label() == kAddLabel && m_newTab) {
            m_newTab = false;
            m_controller->openAddTabWindow();
        } else if (item->label() == kInfoLabel && !m_dragEvent) {
            m_controller->openSkinPrefs();
        }
    }
    m_newTab = false;
    m_dragEvent = false;
}

bool KavelTabView::acceptsDrag(QDropEvent* event) const
{
    DragPasteboard& pasteboard = DragPasteboard::dragPasteboard();
    // With no source widget the drag came from outside, so its MIME data is brought into the
    // pasteboard before the type is tested.
    if (!pasteboard.dragSource())
        pasteboard.loadFromMimeData(event->mimeData());
    return pasteboard.hasType(kPboardType);
}

void KavelTabView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!acceptsDrag(event)) {
        event->ignore();
        return;
    }
    DragPasteboard::answerDrop(event, DragPasteboard::OperationGeneric);
    dragScrollAt(event->position().toPoint());
}

void KavelTabView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!acceptsDrag(event)) {
        event->ignore();
        return;
    }
    DragPasteboard::answerDrop(event, DragPasteboard::OperationGeneric);
    // Over an arrow the tabs scroll, so a tab out of sight can still take the drop.
    dragScrollAt(event->position().toPoint());
    // An item is carried to the tab under the pointer, to be dropped into that tab's view.
    const ArchiveObjectPtr dragged = unarchiveDragged(DragPasteboard::dragPasteboard());
    // A dragged tab leaves the selection alone, since it is dropped on the strip itself and not
    // into a view.
    if (!std::dynamic_pointer_cast<KavelViewData>(dragged)) {
        TabViewItem* item = tabViewItemAtPoint(event->position().toPoint());
        if (isDockTab(item))
            selectTabViewItem(item);
    }
}

void KavelTabView::dragLeaveEvent(QDragLeaveEvent*)
{
    stopDragScroll();
}

void KavelTabView::dropEvent(QDropEvent* event)
{
    // A drop is not followed by a dragLeaveEvent, so the scrolling has to be stopped here as well.
    stopDragScroll();
    DragPasteboard& pasteboard = DragPasteboard::dragPasteboard();
    if (!acceptsDrag(event)) {
        event->ignore();
        return;
    }
    const ArchiveObjectPtr dragged = unarchiveDragged(pasteboard);
    const auto tab = std::dynamic_pointer_cast<KavelViewData>(dragged);
    const auto item = std::dynamic_pointer_cast<KavelItemData>(dragged);
    const KavelViewDataPtr tabCopy = tab ? tab->copy() : nullptr;
    const KavelItemDataPtr itemCopy = item ? item->copy() : nullptr;
    TabViewItem* target = tabViewItemAtPoint(event->position().toPoint());
    const int targetIndex = indexOfTabViewItem(target);
    // Only a tab dragged from this very view is moved or edited. One from another source matches
    // neither branch below and changes nothing here.
    const bool ownTab = tabCopy && pasteboard.dragSource() == this;
    if (target && m_controller) {
        if (isDockTab(target)) {
            // A tab dropped on itself is found again by its label and leaves the order as it is.
            if (ownTab && m_controller->getTabViewItem(tabCopy->getLabel()) != target)
                m_controller->updateTabOrder(tabCopy, targetIndex);
        } else if (target->label() == kInfoLabel) {
            if (ownTab)
                m_controller->openTabDataPref(tabCopy);
            else if (itemCopy)
                m_controller->openItemDataPref(itemCopy);
        }
    }
    // Set for every accepted drop, even one that changed nothing, so that the source does not go
    // on to ask about deleting the tab.
    pasteboard.setString(QStringLiteral("Don't Delete"), kInfoType);
    DragPasteboard::answerDrop(event, DragPasteboard::OperationGeneric);
}
