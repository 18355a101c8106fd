/*
 * Draws a row of tabs and shows the selected item's widget below it. layout() works out tab
 * widths, scrolling and the visible area afresh from the labels, the width and the scroll offset,
 * and painting, hit testing and scrolling read its result. A change to one of these inputs ends in
 * tabsChanged(), which stores the offset within its limits, sets up the arrows and repaints. Items
 * own their widget and identifier, the view owns the items it holds, and placeView() shows a
 * widget only for the selected item.
 */
#include "TabView.h"

#include <QEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionTab>
#include <QStyleOptionTabWidgetFrame>
#include <QTextBoundaryFinder>
#include <QToolButton>
#include <QToolTip>

#include <climits>
#include <cmath>

namespace {

constexpr int kTabPadding = 24;  // label to tab edges, both sides together
constexpr int kMinimumTab = 36;
constexpr int kFrameMargin = 2;
// A narrowed tab still shows this many characters of its label before the ellipsis.
constexpr int kShownCharacters = 3;
constexpr int kDragScrollInterval = 300; // ms between steps while a drag rests on an arrow

// The first characters of a label, whole characters (a letter with its accents) only.
QString labelStart(const QString& label, int characters)
{
    // Boundaries are counted in graphemes, so "e" with a combining accent is one character though
    // it takes two QChars. toNextBoundary() gives -1 when there is no further boundary, and then
    // the whole label is returned.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, label);
    int end = 0;
    for (int i = 0; i < characters && end >= 0 && end < label.size(); ++i)
        end = int(finder.toNextBoundary());
    return end < 0 ? label : label.left(end);
}

} // namespace

TabViewItem::TabViewItem(QObject* identifier)
{
    setIdentifier(identifier);
}

// The item owns both. It does not take itself out of a tab view, so it must have left the view's
// list before it is deleted, as removeTabViewItem() and ~TabView() see to.
TabViewItem::~TabViewItem()
{
    delete m_view.data();
    delete m_identifier.data();
}

void TabViewItem::setIdentifier(QObject* identifier)
{
    if (identifier == m_identifier)
        return;
    // The old identifier is deleted at once, which is why setting the same one again returned
    // above. The new one loses its parent so that this item alone deletes it.
    delete m_identifier.data();
    m_identifier = identifier;
    if (identifier)
        identifier->setParent(nullptr);
}

void TabViewItem::setLabel(const QString& label)
{
    m_label = label;
    if (m_tabView)
        m_tabView->itemChanged(this);
}

void TabViewItem::setView(QWidget* view)
{
    if (view == m_view)
        return;
    QWidget* old = m_view;
    m_view = view;
    if (m_tabView)
        m_tabView->placeView(this);
    else if (view)
        view->hide();
    // deleteLater() lets the old widget finish an event it may be handling, such as a click that
    // led to this call.
    if (old) {
        old->hide();
        old->deleteLater();
    }
}

TabView::TabView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
    const struct
    {
        QToolButton** button;
        Qt::ArrowType arrow;
        const char* name;
        int direction;
    } arrows[] = {{&m_scrollLeft, Qt::LeftArrow, "TabScrollLeft", -1}, {&m_scrollRight, Qt::RightArrow, "TabScrollRight", 1}};
    for (const auto& a : arrows) {
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(a.name));
        button->setArrowType(a.arrow);
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->hide();
        const int direction = a.direction;
        connect(button, &QToolButton::clicked, this, [this, direction] { scrollBy(direction); });
        *a.button = button;
    }
    m_dragScroll.setInterval(kDragScrollInterval);
    // A step that leaves the offset as it was means the row has reached its end, so the timer
    // stops instead of firing on while the drag rests there.
    connect(&m_dragScroll, &QTimer::timeout, this, [this] {
        const int before = m_scrollOffset;
        scrollBy(m_dragScrollDirection);
        if (m_scrollOffset == before)
            stopDragScroll();
    });
}

TabView::~TabView()
{
    // The list is emptied before the items are deleted, so that a call arriving while their
    // widgets go finds no half-deleted items in it.
    const QList<TabViewItem*> items = m_items;
    m_items.clear();
    qDeleteAll(items);
}

void TabView::addTabViewItem(TabViewItem* item)
{
    insertTabViewItem(item, int(m_items.size()));
}

void TabView::insertTabViewItem(TabViewItem* item, int index)
{
    if (!item || m_items.contains(item))
        return;
    if (item->m_tabView)
        item->m_tabView->takeTabViewItem(item);
    // An index out of range is brought to the nearest end: 9 with three items becomes 3, which
    // appends.
    m_items.insert(qBound(0, index, int(m_items.size())), item);
    item->m_tabView = this;
    placeView(item);
    if (!m_selected)
        selectTabViewItem(item);
    updateGeometry();
    tabsChanged();
}

// Hands the item and its widget back to the caller, or null when the item is not in this view. The
// widget ends up hidden and without a parent, so this view's end does not delete it.
TabViewItem* TabView::takeTabViewItem(TabViewItem* item)
{
    const int index = indexOfTabViewItem(item);
    if (index < 0)
        return nullptr;
    m_items.removeAt(index);
    item->m_tabView = nullptr;
    if (QWidget* view = item->view()) {
        view->hide();
        view->setParent(nullptr);
    }
    if (m_selected == item) {
        // Cleared first, so that taking the last item leaves no selection. The index now names the
        // item that followed: of items 0 to 2, taking 1 selects the old 2, while taking 2 falls
        // back to 1.
        m_selected = nullptr;
        // As the old tab views did, the neighbour takes the selection.
        if (!m_items.isEmpty())
            selectTabViewItem(m_items.at(qMin(index, int(m_items.size()) - 1)));
    }
    updateGeometry();
    tabsChanged();
    return item;
}

void TabView::removeTabViewItem(TabViewItem* item)
{
    if (takeTabViewItem(item))
        item->deleteLater();
}

TabViewItem* TabView::tabViewItemAtIndex(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

int TabView::indexOfTabViewItem(const TabViewItem* item) const
{
    return int(m_items.indexOf(const_cast<TabViewItem*>(item)));
}

int TabView::indexOfTabViewItemWithIdentifier(const QObject* identifier) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (identifier && m_items.at(i)->identifier() == identifier)
            return i;
    }
    return -1;
}

TabViewItem* TabView::tabViewItemAtPoint(const QPoint& point) const
{
    const Layout tabs = layout();
    // A tab scrolled under the arrows or out of sight is not there to be hit.
    if (!m_drawsTabs || !tabs.area.contains(point))
        return nullptr;
    int x = tabs.first;
    for (int i = 0; i < tabs.widths.size(); ++i) {
        if (point.x() >= x && point.x() < x + tabs.widths.at(i))
            return m_items.at(i);
        x += tabs.widths.at(i);
    }
    return nullptr;
}

void TabView::selectTabViewItem(TabViewItem* item)
{
    if (!item || item == m_selected || !m_items.contains(item))
        return;
    if (m_selected && m_selected->view())
        m_selected->view()->hide();
    // The selection changes before placeView(), which shows a widget only for m_selected. The
    // signal goes out last, so that a listener sees the finished state.
    m_selected = item;
    placeView(item);
    makeVisible(indexOfTabViewItem(item));
    update();
    emit didSelectTabViewItem(item);
}

void TabView::selectTabViewItemAtIndex(int index)
{
    selectTabViewItem(tabViewItemAtIndex(index));
}

void TabView::selectFirstTabViewItem()
{
    selectTabViewItemAtIndex(0);
}

bool TabView::selectableByKey(const TabViewItem*) const
{
    return true;
}

void TabView::selectNext(int step)
{
    const int count = int(m_items.size());
    int index = m_selected ? indexOfTabViewItem(m_selected) : (step > 0 ? -1 : count);
    // Tries each tab once at most, wrapping at both ends: with 3 tabs, a step of -1 from 0 gives
    // (0 - 1 + 3) % 3 = 2. Without a selection the start is -1 or count, so the first try is the
    // first or the last tab. An empty view never reaches the division.
    for (int pass = 0; pass < count; ++pass) {
        index = (index + step + count) % count;
        if (selectableByKey(m_items.at(index))) {
            selectTabViewItem(m_items.at(index));
            return;
        }
    }
}

void TabView::keyPressEvent(QKeyEvent* event)
{
    int step = 0;
    if (m_drawsTabs && (event->modifiers() & Qt::ControlModifier)) {
        switch (event->key()) {
        case Qt::Key_Tab:
            step = (event->modifiers() & Qt::ShiftModifier) ? -1 : 1;
            break;
        // Shift+Tab can arrive as Backtab or as Tab with Shift, and both go back one tab.
        case Qt::Key_Backtab:
        case Qt::Key_PageUp:
            step = -1;
            break;
        case Qt::Key_PageDown:
            step = 1;
            break;
        default:
            break;
        }
    }
    if (step == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    selectNext(step);
    event->accept();
}

int TabView::tabBarHeight() const
{
    return fontMetrics().height() + 10;
}

int TabView::arrowWidth() const
{
    return qMax(16, style()->pixelMetric(QStyle::PM_TabBarScrollButtonWidth, nullptr, this));
}

void TabView::setDrawsTabs(bool draws)
{
    if (draws == m_drawsTabs)
        return;
    m_drawsTabs = draws;
    for (TabViewItem* item : std::as_const(m_items)) {
        if (item->view())
            item->view()->setGeometry(contentRect());
    }
    updateGeometry();
    tabsChanged();
}

QRect TabView::contentRect() const
{
    if (!m_drawsTabs)
        return rect();
    const int top = tabBarHeight();
    return QRect(0, top, width(), height() - top).adjusted(kFrameMargin, kFrameMargin, -kFrameMargin, -kFrameMargin);
}

TabView::Measured TabView::measured(const QString& label) const
{
    // Measured once per label and font: a dock may have hundreds of tabs, painted often.
    const QString fontKey = font().key();
    if (fontKey != m_measuredFont) {
        m_measuredWidths.clear();
        m_measuredFont = fontKey;
    }
    const auto found = m_measuredWidths.constFind(label);
    if (found != m_measuredWidths.cend())
        return *found;
    Measured m;
    // natural fits the whole label: text 80 wide gives 104, and text 8 wide gives the least width
    // of 36. Labels of up to three characters keep minimum equal to natural, so they are not
    // narrowed.
    m.natural = qMax(kMinimumTab, fontMetrics().horizontalAdvance(label) + kTabPadding);
    m.minimum = m.natural;
    const QString start = labelStart(label, kShownCharacters);
    if (start.size() < label.size()) {
        // Rounded up and a point to spare, so that eliding to this width keeps the whole start.
        const qreal cut = QFontMetricsF(font()).horizontalAdvance(start + QChar(0x2026));
        // A start with its ellipsis 24.3 wide gives 25 + 1 + 24 = 50, unless the natural width is
        // smaller still.
        m.minimum = qMin(m.natural, qMax(kMinimumTab, int(std::ceil(cut)) + 1 + kTabPadding));
    }
    // Labels that keep changing would grow the cache without end, so it starts afresh after some
    // 4096 entries.
    if (m_measuredWidths.size() > 4096)
        m_measuredWidths.clear();
    m_measuredWidths.insert(label, m);
    return m;
}

TabView::Layout TabView::layout() const
{
    Layout tabs;
    QList<int> floors;
    tabs.widths.reserve(m_items.size());
    floors.reserve(m_items.size());
    qint64 total = 0;
    int widest = 0;
    int lowest = INT_MAX;
    for (const TabViewItem* item : m_items) {
        const Measured m = measured(item->label());
        const int floor = m_truncate ? m.minimum : m.natural;
        tabs.widths << m.natural;
        floors << floor;
        total += m.natural;
        widest = qMax(widest, m.natural);
        lowest = qMin(lowest, floor);
    }
    const int available = width() - 2 * kFrameMargin;
    if (m_truncate && total > available && !tabs.widths.isEmpty()) {
        // The widest tabs are narrowed first, a point at a time (the first of equals first), so
        // short labels stay whole as long as they can: all tabs wider than a level H come down
        // to it, and the first of them one point more; none below its floor (the start of its
        // label and an ellipsis).
        const qint64 excess = total - available;
        // The points saved if each tab came down to level but not below its floor. This falls or
        // stays the same as level rises, which is what lets the search below halve its range.
        const auto cut = [&tabs, &floors](int level) {
            qint64 removed = 0;
            for (int i = 0; i < tabs.widths.size(); ++i)
                removed += qMax(0, tabs.widths.at(i) - qMax(level, floors.at(i)));
            return removed;
        };
        // Finds the lowest level that does not remove more than the excess. Natural widths of 100,
        // 80 and 50 with low floors and 201 available must lose 29: level 75 removes 30, level 76
        // removes 28, so the level is 76 and rest is 1. At high nothing is removed, so an answer
        // exists.
        int low = lowest;
        int high = qMax(lowest, widest);
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (cut(middle) <= excess)
                high = middle;
            else
                low = middle + 1;
        }
        const int level = low;
        qint64 rest = excess - cut(level);
        for (int i = 0; i < tabs.widths.size(); ++i)
            tabs.widths[i] = qMax(floors.at(i), qMin(tabs.widths.at(i), level));
        // One level lower would have removed more than the excess, so a single pass is enough: 76,
        // 76 and 50 become 75, 76 and 50. If all tabs are at their floors, rest can stay above
        // zero and the row then scrolls.
        for (int i = 0; i < tabs.widths.size() && rest > 0; ++i) {
            if (tabs.widths.at(i) == level && floors.at(i) < level) {
                --tabs.widths[i];
                --rest;
            }
        }
        total = 0;
        for (int w : std::as_const(tabs.widths))
            total += w;
    }
    // Kept to half the int range, so that adding arrows and margins to it does not overflow.
    tabs.total = int(qMin<qint64>(total, INT_MAX / 2));
    if (!m_drawsTabs)
        return tabs;
    const int height = tabBarHeight();
    if (tabs.total <= available) {
        tabs.first = (width() - tabs.total) / 2;
        tabs.area = QRect(0, 0, width(), height);
    } else {
        // Too many to show: the row scrolls, starting at the left edge, between the arrows.
        tabs.scrolls = true;
        // A view 300 wide with arrows of 16 shows 268 of the row, so a row of 500 scrolls by up to
        // 232. An offset of 250 is held to that, and first, which is minus the offset, becomes
        // -232.
        tabs.area = QRect(0, 0, qMax(0, width() - 2 * arrowWidth()), height);
        tabs.maxOffset = qMax(0, tabs.total - tabs.area.width());
        tabs.first = -qBound(0, m_scrollOffset, tabs.maxOffset);
    }
    return tabs;
}

QRect TabView::tabRect(int index, const Layout& tabs) const
{
    if (!m_drawsTabs || index < 0 || index >= tabs.widths.size())
        return {};
    int x = tabs.first;
    for (int i = 0; i < index; ++i)
        x += tabs.widths.at(i);
    return QRect(x, 0, tabs.widths.at(index), tabBarHeight());
}

QRect TabView::tabRect(int index) const
{
    return tabRect(index, layout());
}

bool TabView::scrollsTabs() const
{
    return layout().scrolls;
}

QRect TabView::visibleTabArea() const
{
    return layout().area;
}

QString TabView::shownLabel(int index, int width) const
{
    const QString label = m_items.at(index)->label();
    // Only a tab narrowed below its label's own width shows less than the label: its start.
    if (!m_truncate || width >= measured(label).natural)
        return label;
    return fontMetrics().elidedText(label, Qt::ElideRight, qMax(0, width - kTabPadding));
}

void TabView::setAllowsTruncatedLabels(bool truncate)
{
    m_truncate = truncate;
    tabsChanged();
}

QSize TabView::sizeHint() const
{
    const Layout tabs = layout();
    const int arrows = tabs.scrolls ? 2 * arrowWidth() : 0;
    return QSize(qMax(260, tabs.total + arrows + 2 * kFrameMargin), 200);
}

QSize TabView::minimumSizeHint() const
{
    return QSize(kMinimumTab, tabBarHeight() + 2 * kFrameMargin);
}

void TabView::tabsChanged()
{
    const Layout tabs = layout();
    // layout() has held the offset within its limits, so it is stored back here; otherwise it
    // would stay too large after tabs left or the view grew.
    m_scrollOffset = tabs.scrolls ? -tabs.first : 0;
    if (tabs.scrolls) {
        const int w = arrowWidth();
        m_scrollLeft->setGeometry(width() - 2 * w, 0, w, tabs.area.height());
        m_scrollRight->setGeometry(width() - w, 0, w, tabs.area.height());
        m_scrollLeft->setEnabled(m_scrollOffset > 0);
        m_scrollRight->setEnabled(m_scrollOffset < tabs.maxOffset);
    }
    m_scrollLeft->setVisible(tabs.scrolls);
    m_scrollRight->setVisible(tabs.scrolls);
    if (!tabs.scrolls)
        stopDragScroll();
    update();
}

void TabView::scrollBy(int direction)
{
    const Layout tabs = layout();
    if (!tabs.scrolls)
        return;
    // A step brings the next tab that is partly or wholly out of sight on that side fully in.
    const int offset = -tabs.first;
    const int visible = tabs.area.width();
    int start = 0;
    // With tabs of 100 and 250 visible, a step right from 0 stops at the third, which ends at 300,
    // and sets the offset to 50, its right edge flush with the area's. When no tab sticks out, the
    // offset stays.
    if (direction > 0) {
        for (int w : tabs.widths) {
            if (start + w > offset + visible) {
                m_scrollOffset = start + w - visible;
                break;
            }
            start += w;
        }
    } else {
        // Keeps the start of the last tab that begins before the offset: with tabs of 100, from
        // 150 that is 100.
        for (int w : tabs.widths) {
            if (start >= offset)
                break;
            m_scrollOffset = start;
            start += w;
        }
    }
    tabsChanged();
}

void TabView::makeVisible(int index)
{
    const Layout tabs = layout();
    if (!tabs.scrolls || index < 0 || index >= tabs.widths.size())
        return;
    int start = 0;
    for (int i = 0; i < index; ++i)
        start += tabs.widths.at(i);
    const int end = start + tabs.widths.at(index);
    // A tab already in full view moves nothing. One wider than the area shows its start: from 300
    // to 600 with 250 visible, the smaller of 300 and 350 is taken.
    const int offset = -tabs.first;
    if (start < offset)
        m_scrollOffset = start;
    else if (end > offset + tabs.area.width())
        m_scrollOffset = qMin(start, end - tabs.area.width());
    tabsChanged();
}

void TabView::dragScrollAt(const QPoint& point)
{
    int direction = 0;
    if (m_scrollLeft->isVisible() && m_scrollLeft->geometry().contains(point))
        direction = -1;
    else if (m_scrollRight->isVisible() && m_scrollRight->geometry().contains(point))
        direction = 1;
    if (direction == 0) {
        stopDragScroll();
        return;
    }
    // Moves over the same arrow leave the timer alone; starting it again each time would put off
    // its next step for as long as the pointer moves.
    if (direction == m_dragScrollDirection && m_dragScroll.isActive())
        return;
    m_dragScrollDirection = direction;
    scrollBy(direction);
    m_dragScroll.start();
}

void TabView::stopDragScroll()
{
    m_dragScroll.stop();
    m_dragScrollDirection = 0;
}

void TabView::placeView(TabViewItem* item)
{
    QWidget* view = item->view();
    if (!view)
        return;
    // setParent() hides a widget and a new child lies on top, so visibility and the raising of the
    // arrows come after it.
    if (view->parentWidget() != this)
        view->setParent(this);
    view->setGeometry(contentRect());
    view->setVisible(item == m_selected);
    // The arrows stay above the views.
    m_scrollLeft->raise();
    m_scrollRight->raise();
}

void TabView::itemChanged(TabViewItem*)
{
    updateGeometry();
    tabsChanged();
}

void TabView::paintEvent(QPaintEvent*)
{
    if (!m_drawsTabs)
        return;
    QPainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    // The frame starts on the last pixel row of the tabs and is drawn first, so the tabs paint
    // over its top edge.
    frame.rect = QRect(0, tabBarHeight() - 1, width(), height() - tabBarHeight() + 1);
    frame.shape = QTabBar::RoundedNorth;
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);

    const Layout tabs = layout();
    painter.setClipRect(tabs.area);
    const QPoint pointer = mapFromGlobal(QCursor::pos());
    int x = tabs.first;
    for (int i = 0; i < m_items.size(); ++i) {
        const QRect rect(x, 0, tabs.widths.at(i), tabs.area.height());
        // x moves on before a tab out of sight is skipped, or the tabs after it would be drawn in
        // the wrong place.
        x += rect.width();
        if (!rect.intersects(tabs.area))
            continue;
        QStyleOptionTab tab;
        tab.initFrom(this);
        tab.rect = rect;
        tab.shape = QTabBar::RoundedNorth;
        tab.text = shownLabel(i, rect.width());
        tab.position = m_items.size() == 1 ? QStyleOptionTab::OnlyOneTab
                       : i == 0             ? QStyleOptionTab::Beginning
                       : i == m_items.size() - 1 ? QStyleOptionTab::End
                                                 : QStyleOptionTab::Middle;
        if (m_items.at(i) == m_selected)
            tab.state |= QStyle::State_Selected;
        else
            tab.state &= ~QStyle::State_Selected;
        // initFrom() marks the whole view as under the mouse; the mark stays only on the tab that
        // the pointer is over, and not where an arrow covers it.
        if (!rect.contains(pointer) || !tabs.area.contains(pointer))
            tab.state &= ~QStyle::State_MouseOver;
        style()->drawControl(QStyle::CE_TabBarTab, &tab, &painter, this);
    }
}

void TabView::resizeEvent(QResizeEvent*)
{
    for (TabViewItem* item : std::as_const(m_items)) {
        if (item->view())
            item->view()->setGeometry(contentRect());
    }
    // Settles the offset for the new width first; then the selected tab is scrolled back in if the
    // resize pushed it out. With no selection the index is -1, which makeVisible() ignores.
    tabsChanged();
    makeVisible(indexOfTabViewItem(m_selected));
}

void TabView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        if (TabViewItem* item = tabViewItemAtPoint(event->position().toPoint())) {
            selectTabViewItem(item);
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

bool TabView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && m_drawsTabs) {
        // A label narrowed to fit shows whole in the tooltip; elsewhere the view's own tooltip.
        auto* help = static_cast<QHelpEvent*>(event);
        if (TabViewItem* item = tabViewItemAtPoint(help->pos())) {
            const int index = indexOfTabViewItem(item);
            const QRect rect = tabRect(index);
            if (shownLabel(index, rect.width()) != item->label()) {
                QToolTip::showText(help->globalPos(), item->label(), this, rect);
                return true;
            }
        }
    }
    return QWidget::event(event);
}

void TabView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        // The bar's height follows the font, so the widgets move with it; the new label widths
        // come from measured(), which notices the font itself.
        for (TabViewItem* item : std::as_const(m_items))
            placeView(item);
        updateGeometry();
        tabsChanged();
    }
    QWidget::changeEvent(event);
}
