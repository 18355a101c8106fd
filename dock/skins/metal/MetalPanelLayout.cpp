/*
 * Places the panel's widgets by direct setGeometry and move calls; no layout items are kept.
 * Setting the window's geometry runs layOut, which first has layOutStrip place the content box and
 * the edge tabs, then arranges the parts inside the box from the size it has just received, and
 * ends with the resize corner. The location comes from a callback on each pass, so a changed
 * location shows at the next one. MetalPlacement's rectangles have y growing upwards and pass
 * through qtRectIn before a widget gets them.
 */
#include "MetalPanelLayout.h"

#include "MetalTabColumn.h"
#include "MetalViews.h"
#include "ScreenGeometry.h"

#include <QLabel>
#include <QMenuBar>

#include <cmath>

using MetalPlacement::Corner;
using MetalPlacement::Location;
using MetalPlacement::Tab;

namespace {

// The content box's inner layout (Qt's coordinates inside the box).
constexpr int kMargin = 8;
constexpr int kTopBar = 30;
constexpr int kBottomBand = 22;
// Tabs and corners that are not wanted are moved here instead of being hidden. The longest tab
// side is 72, so such a view ends at -128, still outside the window.
const QPoint kHidden(-200, -200);

// Qt's rectangle inside a widget of that height, for a rectangle in the bottom-left form.
QRect qtRectIn(const QRectF& bottomLeft, int height)
{
    const QRectF flipped = ScreenGeometry::flipped(bottomLeft, height);
    return QRect(int(std::lround(flipped.x())), int(std::lround(flipped.y())), int(std::lround(flipped.width())),
                 int(std::lround(flipped.height())));
}

} // namespace

MetalPanelLayout::MetalPanelLayout(QWidget* window, std::function<Location()> location)
    : QLayout(window), m_window(window), m_location(std::move(location))
{
    setContentsMargins(0, 0, 0, 0);
    setSizeConstraint(QLayout::SetNoConstraint);
}

void MetalPanelLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    layOut();
}

Location MetalPanelLayout::shownLocation() const
{
    // An empty std::function would throw when called, hence the test. Unset becomes Float, so the
    // placement functions called with this result return a value.
    const Location location = m_location ? m_location() : Location::Unset;
    return location == Location::Unset ? Location::Float : location;
}

MetalTabImageView* MetalPanelLayout::edgeTab(Tab tab) const
{
    switch (tab) {
    case Tab::RightTab:
        return m_parts.rightTab;
    case Tab::LeftTab:
        return m_parts.leftTab;
    case Tab::TopTab:
        return m_parts.topTab;
    case Tab::BottomTab:
        return m_parts.bottomTab;
    case Tab::None:
        break;
    }
    return nullptr;
}

MetalResizeImageView* MetalPanelLayout::resizeView(Corner corner) const
{
    switch (corner) {
    case Corner::LowerRight:
        return m_parts.lowerRight;
    case Corner::UpperRight:
        return m_parts.upperRight;
    case Corner::LowerLeft:
        return m_parts.lowerLeft;
    }
    return nullptr;
}

void MetalPanelLayout::layOut()
{
    MetalBox* box = m_parts.box;
    // The QPointer parts turn null when their widget is destroyed, but column is a plain pointer
    // and must be cleared by its owner. A call arriving while a pass is running returns here
    // instead of nesting.
    if (!m_window || !box || !m_parts.column || m_layingOut)
        return;
    m_layingOut = true;
    // Must come before the box is measured, because it sets the box's geometry.
    layOutStrip();
    const int bw = box->width();
    const int bh = box->height();
    // The application's menu bar, where the window carries one, lies over the top of the box.
    int inset = 0;
    // Only the part of the bar below the box's top counts. A bar 25 high at the window's top gives
    // 25 for a box at y 0, but 5 for a box pushed down to 20 by a strip above it.
    if (const QMenuBar* bar = m_window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly); bar && !bar->isHidden())
        inset = qMax(0, bar->geometry().bottom() + 1 - box->y());
    const int topBar = kTopBar + inset;
    if (m_parts.buttons)
        m_parts.buttons->setGeometry(kMargin, 6 + inset, 40, 18);
    // The buttons are placed from the right edge. In a box 420 wide the menu button starts at 300,
    // the add button at 328 and the info view at 356, while the title spans 56 to 296.
    const int rightButtons = 24 + 40 + 4 + 24;
    if (m_parts.menuButton)
        m_parts.menuButton->setGeometry(bw - rightButtons - 28, 5 + inset, 24, 20);
    if (m_parts.addButton)
        m_parts.addButton->setGeometry(bw - rightButtons, 5 + inset, 24, 20);
    if (m_parts.infoView)
        m_parts.infoView->setGeometry(bw - rightButtons + 28, 5 + inset, 40, 20);
    if (m_parts.title)
        m_parts.title->setGeometry(56, 5 + inset, qMax(0, bw - rightButtons - 28 - 56 - 4), 20);

    m_parts.column->layOut(kMargin, topBar, bh - kBottomBand);
    if (m_parts.tabView) {
        const int x = kMargin + MetalTabColumn::kWidth + kMargin;
        m_parts.tabView->setGeometry(x, topBar, qMax(0, bw - x - kMargin), qMax(0, bh - topBar - kBottomBand));
    }
    placeResizeCorner();
    m_layingOut = false;
}

void MetalPanelLayout::layOutStrip()
{
    const QSize size = m_window->size();
    const Location location = shownLocation();
    const QRectF window(QPointF(0, 0), QSizeF(size));
    QSizeF tabSize(20, 72);
    // Which way the tab lies depends on the side it is on, so a first call finds the side and the
    // second centres the tab with its final size. Passing the same location twice takes the strip
    // off and adds it back, leaving the content as the window less its strip.
    const auto probe = MetalPlacement::tabLayout(location, location, window, tabSize);
    if (probe && (probe->tab == Tab::TopTab || probe->tab == Tab::BottomTab))
        tabSize = QSizeF(72, 20);
    const auto layout = MetalPlacement::tabLayout(location, location, window, tabSize);
    if (!layout)
        return;
    m_parts.box->setGeometry(qtRectIn(layout->content, size.height()));
    for (Tab tab : {Tab::RightTab, Tab::LeftTab, Tab::TopTab, Tab::BottomTab}) {
        MetalTabImageView* view = edgeTab(tab);
        if (!view)
            continue;
        if (tab == layout->tab) {
            view->setGeometry(qtRectIn(QRectF(layout->tabOrigin, tabSize), size.height()));
            view->raise();
        } else {
            view->setGeometry(QRect(kHidden, tabSize.toSize()));
        }
    }
}

void MetalPanelLayout::placeResizeCorner()
{
    MetalBox* box = m_parts.box;
    if (!box)
        return;
    const std::optional<Corner> shown = MetalPlacement::resizeCorner(shownLocation());
    if (!shown)
        return;
    const int bw = box->width();
    const int bh = box->height();
    for (Corner corner : {Corner::LowerRight, Corner::UpperRight, Corner::LowerLeft}) {
        MetalResizeImageView* view = resizeView(corner);
        if (!view)
            continue;
        if (corner != *shown) {
            view->move(kHidden);
            continue;
        }
        const int x = corner == Corner::LowerLeft ? 3 : bw - kCornerSize.width() - 3;
        // These are Qt's coordinates inside the box, y downwards, so the upper corner has the
        // small y.
        const int y = corner == Corner::UpperRight ? 3 : bh - kCornerSize.height() - 3;
        view->move(x, y);
        view->raise();
    }
}
