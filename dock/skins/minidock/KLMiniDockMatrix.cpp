#include "KLMiniDockMatrix.h"

#include "KLDrawerSkinController.h"
#include "KavelViewData.h"

void KLMiniDockMatrix::ownTabDropped(const KavelViewDataPtr& tab, const QPointF& point)
{
    for (ButtonCell* each : cells())
        each->setHighlighted(false);
    KLDrawerSkinController* controller = drawerController();
    const int column = tabIndexAt(point);
    if (column < 0 || !controller)
        return;
    controller->updateTabOrder(tab->copy(), column);
    // The buttons were loaded again: the moved tab's button is the one under the pointer now.
    if (ButtonCell* moved = opaqueCellAt(point))
        controller->setSelectedButton(moved);
}
