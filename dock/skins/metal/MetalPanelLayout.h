#pragma once

#include "MetalPlacement.h"

#include <QLayout>
#include <QPointer>
#include <QSize>

#include <functional>

class MetalBox;
class MetalButtonsImageView;
class MetalResizeImageView;
class MetalTabColumn;
class MetalTabImageView;
class QLabel;
class QWidget;

// Lays the panel out whenever its window's size is set, shown or not: the content box and the
// edge tab by the location (the strip on the side away from the edge), and inside the box the top
// bar, the tab column, the tab view and the resize corner the location shows.
class MetalPanelLayout final : public QLayout
{
public:
    static constexpr QSize kCornerSize{16, 16};

    // The parts it places; the window's own layout from the start.
    struct Parts {
        QPointer<MetalBox> box;
        QPointer<MetalButtonsImageView> buttons;
        QPointer<QLabel> title;
        QPointer<QWidget> menuButton;
        QPointer<QWidget> addButton;
        QPointer<QWidget> infoView;
        QPointer<QWidget> tabView;
        MetalTabColumn* column = nullptr;
        QPointer<MetalTabImageView> rightTab, leftTab, topTab, bottomTab;
        QPointer<MetalResizeImageView> lowerRight, upperRight, lowerLeft;
    };

    MetalPanelLayout(QWidget* window, std::function<MetalPlacement::Location()> location);

    Parts& parts() { return m_parts; }
    MetalTabImageView* edgeTab(MetalPlacement::Tab tab) const;
    MetalResizeImageView* resizeView(MetalPlacement::Corner corner) const;

    // The whole panel; then the resize corner alone.
    void layOut();
    void placeResizeCorner();

    void addItem(QLayoutItem*) override {}
    QLayoutItem* itemAt(int) const override { return nullptr; }
    QLayoutItem* takeAt(int) override { return nullptr; }
    int count() const override { return 0; }
    QSize sizeHint() const override { return QSize(420, 340); }
    QSize minimumSize() const override { return QSize(0, 0); }
    void setGeometry(const QRect& rect) override;

private:
    MetalPlacement::Location shownLocation() const;
    void layOutStrip();

    QWidget* m_window;
    std::function<MetalPlacement::Location()> m_location;
    Parts m_parts;
    bool m_layingOut = false;
};
