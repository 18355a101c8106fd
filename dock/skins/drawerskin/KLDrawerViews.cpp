/*
 * Handles tabs dropped within the column and drags passing over the background behind it.
 * ownTabDropped reorders the tabs through the controller, then brings the moved tab back into view
 * as the column's place requires. BackgroundBox hands drag events to m_verdict and ignores drops.
 */
#include "KLDrawerViews.h"

#include "DragPasteboard.h"
#include "DrawerGeometry.h"
#include "KLDrawerWindowController.h"
#include "KavelDockDrag.h"
#include "KavelViewData.h"

#include <QDropEvent>

using namespace KavelDockDrag;

void KLDrawerMatrix::ownTabDropped(const KavelViewDataPtr& tab, const QPointF& point)
{
    for (ButtonCell* each : cells())
        each->setHighlighted(false);
    auto* controller = qobject_cast<KLDrawerWindowController*>(drawerController());
    const int row = tabIndexAt(point);
    if (row < 0 || !controller)
        return;
    const bool floating = DrawerGeometry::Column::isFloating(controller->getLocation());
    // Read before closeDrawer and updateTabOrder, which can both change the answer.
    const bool showing = controller->selectedButton() && controller->drawer() && controller->drawer()->isOpen();
    if (!floating)
        controller->closeDrawer();
    controller->updateTabOrder(tab->copy(), row);
    // Looked up after updateTabOrder, which reloads the buttons, so this is the cell now under the
    // pointer.
    ButtonCell* moved = opaqueCellAt(point);
    if (!showing || !moved)
        return;
    if (floating) {
        controller->setSelectedButton(moved);
    } else {
        // The click opens the closed drawer on the moved tab.
        selectCell(moved);
        emit switchViews(moved);
    }
}

BackgroundBox::BackgroundBox(QWidget* parent) : QWidget(parent)
{
    setAcceptDrops(true);
}

void BackgroundBox::dragEnterEvent(QDragEnterEvent* event)
{
    m_verdict.dragOver(event);
}

void BackgroundBox::dragMoveEvent(QDragMoveEvent* event)
{
    m_verdict.dragOver(event);
}

void BackgroundBox::dragLeaveEvent(QDragLeaveEvent*)
{
    m_verdict.dragLeft();
}

void BackgroundBox::dropEvent(QDropEvent* event)
{
    event->ignore();
}
