#pragma once

#include "TabView.h"

#include <QPointF>
#include <QPointer>

class KavelWindowController;

// The standard skin's tab view: the dock's tabs, then "+" (click to add a tab) and "info" (click
// for the skin's settings; drop a tab or an item on it to edit that). A tab is moved by dragging
// it onto another tab and deleted by dragging it off the window. It handles its clicks itself.
// The keys that step through the tabs stop at the dock's tabs only: "+" and "info" act on a click.
class KavelTabView final : public TabView
{
    Q_OBJECT
public:
    static inline const QString kAddLabel = QStringLiteral("+");
    static inline const QString kInfoLabel = QStringLiteral("info");

    explicit KavelTabView(QWidget* parent = nullptr);

    void setController(KavelWindowController* controller) { m_controller = controller; }
    KavelWindowController* getController() const { return m_controller; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool selectableByKey(const TabViewItem* item) const override;

private:
    bool isDockTab(const TabViewItem* item) const;
    void startTabDrag(TabViewItem* item);
    void draggedImageEnded();
    void didEndDeleteTabSheet(int returnCode, const std::shared_ptr<class KavelViewData>& tab);
    static void clearDragPasteboard();
    bool acceptsDrag(QDropEvent* event) const;

    bool m_newTab = false;
    QPointer<KavelWindowController> m_controller;
    bool m_dragEvent = false;
    QPointF m_startDragPoint;
    bool m_pressed = false;
};
