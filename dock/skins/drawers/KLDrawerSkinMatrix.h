#pragma once

#include "KavelTabButtonMatrix.h"

#include <QPointer>

class KLDrawerSkinController;

// The tab buttons of the mini-dock and drawer skins: the shared tab-button matrix, except that a
// click selects its button and sends the action without highlighting it (the skin highlights the
// button of the tab its drawer shows), a hovering drag highlights the button under the pointer
// wherever it is, and once a drag leaves or drops only the drawer's button stays highlighted.
// Each skin says where a tab dragged within its own buttons goes.
class KLDrawerSkinMatrix : public KavelTabButtonMatrix
{
    Q_OBJECT
public:
    KLDrawerSkinMatrix(KLDrawerSkinController* controller, QWidget* parent = nullptr);

    KLDrawerSkinController* drawerController() const { return m_drawerController; }

protected:
    void clicked(ButtonCell* cell) override;
    ButtonCell* hoverCellAt(const QPointF& point) const override;
    void concludeDragOperation() override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;

    // The index among the tabs of the opaque button under a point (its column in a row of
    // buttons, its row in a column); -1 off the buttons.
    int tabIndexAt(const QPointF& point) const;
    // Only the button of the tab the drawer shows stays highlighted.
    void showDrawerHighlight();

private:
    QPointer<KLDrawerSkinController> m_drawerController;
};
