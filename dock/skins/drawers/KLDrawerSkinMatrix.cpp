/*
 * Keeps the highlight of the tab buttons in step with the drawer: a click only selects its cell
 * and emits switchViews, and the end of a drag returns the highlight to the controller's selected
 * button.
 */
#include "KLDrawerSkinMatrix.h"

#include "KLDrawerSkinController.h"

KLDrawerSkinMatrix::KLDrawerSkinMatrix(KLDrawerSkinController* controller, QWidget* parent)
    : KavelTabButtonMatrix(parent), m_drawerController(controller)
{
    setController(controller);
}

void KLDrawerSkinMatrix::clicked(ButtonCell* cell)
{
    selectCell(cell);
    emit switchViews(cell);
}

ButtonCell* KLDrawerSkinMatrix::hoverCellAt(const QPointF& point) const
{
    return opaqueCellAt(point);
}

void KLDrawerSkinMatrix::concludeDragOperation()
{
    showDrawerHighlight();
}

void KLDrawerSkinMatrix::dragLeaveEvent(QDragLeaveEvent*)
{
    showDrawerHighlight();
}

int KLDrawerSkinMatrix::tabIndexAt(const QPointF& point) const
{
    int row = -1;
    int column = -1;
    if (!opaqueCellAt(point, &row, &column))
        return -1;
    // In one column, row 2 gives 2 x 1 + 0 = 2; in one row, column 2 gives 0 + 2 = 2.
    return row * numberOfColumns() + column;
}

void KLDrawerSkinMatrix::showDrawerHighlight()
{
    ButtonCell* shown = m_drawerController ? m_drawerController->selectedButton() : nullptr;
    for (ButtonCell* each : cells())
        each->setHighlighted(each == shown);
    setHighlightedButton(shown);
    update();
}
