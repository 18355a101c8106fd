#pragma once

#include "ButtonMatrix.h"

#include <QList>
#include <QPointF>
#include <QPointer>

#include <memory>

class KavelSkinController;
class KavelViewData;
class TabViewItem;

// A one-column matrix of buttons that shows a dock's tabs for skins whose tab view shows no tabs
// of its own. A click (on release) selects a button and sends switchViews; dragging a button onto
// another moves its tab there; dragging it off the window deletes the tab after a confirmation
// (never the last one); items, tabs, files and text dropped on a button go to that button's tab.
// Each opaque cell stands for one tab item (setTabItem); cells after the last tab are transparent.
class KavelTabButtonMatrix : public ButtonMatrix
{
    Q_OBJECT
public:
    explicit KavelTabButtonMatrix(QWidget* parent = nullptr);
    ~KavelTabButtonMatrix() override;

    void setController(KavelSkinController* controller);
    KavelSkinController* getController() const;
    // The skin window the delete confirmation attaches to; the controller's window when unset.
    void setSkinWindow(QWidget* window) { m_skinWindow = window; }

    // One opaque cell per tab item, titled with its label, in a column at least minimumRows long;
    // the other cells are transparent. The selected cell is the one of selected (when given).
    void loadTabItems(const QList<TabViewItem*>& items, int minimumRows = 0, TabViewItem* selected = nullptr);
    static void setTabItem(ButtonCell* cell, TabViewItem* item);
    // The tab item of a cell; nullptr for a transparent cell or one whose tab is gone.
    TabViewItem* tabItemOf(const ButtonCell* cell) const;
    // The opaque cells.
    int tabCount() const;

    ButtonCell* highlightedButton() const { return m_highlighted; }
    void setHighlightedButton(ButtonCell* cell);
    bool isDragEvent() const { return m_dragEvent; }

signals:
    // The action: the cell that was clicked (or received a moved tab) is the selected cell.
    void switchViews(ButtonCell* cell);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyClicked(ButtonCell* cell) override;

    // Where skins of the family differ (the defaults are the one-column matrix's):
    // a click on an opaque cell;
    virtual void clicked(ButtonCell* cell) { selectAndSend(cell); }
    // the cell a hovering drag highlights;
    virtual ButtonCell* hoverCellAt(const QPointF& point) const;
    // a tab of this matrix dropped back on it at a point;
    virtual void ownTabDropped(const std::shared_ptr<KavelViewData>& tab, const QPointF& point);
    // the end of any drop.
    virtual void concludeDragOperation();

    // The opaque cell under a point and its place.
    ButtonCell* opaqueCellAt(const QPointF& point, int* row = nullptr, int* column = nullptr) const;
    void unhighlightUnlessSelected();
    // Selects, highlights and remembers the cell, and sends the action.
    void selectAndSend(ButtonCell* cell);

private:
    void startTabDrag(ButtonCell* cell);
    void draggedImageEnded();
    void didEndDeleteTabSheet(int returnCode, const std::shared_ptr<KavelViewData>& tab);
    void hover(QDragMoveEvent* event);
    QWidget* sheetWindow() const;

    QPointer<KavelSkinController> m_controller;
    QPointer<QWidget> m_skinWindow;
    bool m_dragEvent = false;
    bool m_pressed = false;
    ButtonCell* m_highlighted = nullptr;
    QPointF m_startDragPoint;
};
