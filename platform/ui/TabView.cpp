#include "TabView.h"

#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionTab>
#include <QStyleOptionTabWidgetFrame>
#include <QToolTip>

namespace {

constexpr int kTabPadding = 24;  // label to tab edges, both sides together
constexpr int kMinimumTab = 36;
constexpr int kFrameMargin = 2;

} // namespace

TabViewItem::TabViewItem(QObject* identifier)
{
    setIdentifier(identifier);
}

TabViewItem::~TabViewItem()
{
    delete m_view.data();
    delete m_identifier.data();
}

void TabViewItem::setIdentifier(QObject* identifier)
{
    if (identifier == m_identifier)
        return;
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
    if (old) {
        old->hide();
        old->deleteLater();
    }
}

TabView::TabView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
}

TabView::~TabView()
{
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
    m_items.insert(qBound(0, index, int(m_items.size())), item);
    item->m_tabView = this;
    placeView(item);
    if (!m_selected)
        selectTabViewItem(item);
    updateGeometry();
    update();
}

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
        m_selected = nullptr;
        // As the old tab views did, the neighbour takes the selection.
        if (!m_items.isEmpty())
            selectTabViewItem(m_items.at(qMin(index, int(m_items.size()) - 1)));
    }
    updateGeometry();
    update();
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
    for (int i = 0; i < m_items.size(); ++i) {
        if (tabRect(i).contains(point))
            return m_items.at(i);
    }
    return nullptr;
}

void TabView::selectTabViewItem(TabViewItem* item)
{
    if (!item || item == m_selected || !m_items.contains(item))
        return;
    if (m_selected && m_selected->view())
        m_selected->view()->hide();
    m_selected = item;
    placeView(item);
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

int TabView::tabBarHeight() const
{
    return fontMetrics().height() + 10;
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
    update();
}

QRect TabView::contentRect() const
{
    if (!m_drawsTabs)
        return rect();
    const int top = tabBarHeight();
    return QRect(0, top, width(), height() - top).adjusted(kFrameMargin, kFrameMargin, -kFrameMargin, -kFrameMargin);
}

int TabView::naturalWidth(const QString& label) const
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
    const int w = qMax(kMinimumTab, fontMetrics().horizontalAdvance(label) + kTabPadding);
    if (m_measuredWidths.size() > 4096)
        m_measuredWidths.clear();
    m_measuredWidths.insert(label, w);
    return w;
}

QList<int> TabView::tabWidths() const
{
    QList<int> widths;
    widths.reserve(m_items.size());
    qint64 total = 0;
    int widest = 0;
    for (const TabViewItem* item : m_items) {
        const int w = naturalWidth(item->label());
        widths << w;
        total += w;
        widest = qMax(widest, w);
    }
    const int available = width() - 2 * kFrameMargin;
    if (m_truncate && total > available && !widths.isEmpty()) {
        // The widest tabs are narrowed first, a point at a time (the first of equals first), so
        // short labels stay whole as long as they can: all tabs wider than a level H come down
        // to it, and the first of them one point more; never below the narrowest tab.
        const qint64 excess = total - available;
        const auto cut = [&widths](int level) {
            qint64 removed = 0;
            for (int w : widths)
                removed += qMax(0, w - level);
            return removed;
        };
        int low = kMinimumTab;
        int high = qMax(kMinimumTab, widest);
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (cut(middle) <= excess)
                high = middle;
            else
                low = middle + 1;
        }
        const int level = low;
        qint64 rest = excess - cut(level);
        for (int& w : widths)
            w = qMin(w, level);
        if (level > kMinimumTab) {
            for (int& w : widths) {
                if (rest <= 0)
                    break;
                if (w == level) {
                    --w;
                    --rest;
                }
            }
        }
    }
    return widths;
}

QRect TabView::tabRect(int index, const QList<int>& widths) const
{
    if (!m_drawsTabs || index < 0 || index >= widths.size())
        return {};
    int total = 0;
    for (int w : widths)
        total += w;
    int x = (width() - total) / 2;
    for (int i = 0; i < index; ++i)
        x += widths.at(i);
    return QRect(x, 0, widths.at(index), tabBarHeight());
}

QRect TabView::tabRect(int index) const
{
    return tabRect(index, tabWidths());
}

QString TabView::shownLabel(int index, int width) const
{
    const QString label = m_items.at(index)->label();
    // Only a tab narrowed below its label's own width shows less than the label.
    if (!m_truncate || width >= naturalWidth(label))
        return label;
    return fontMetrics().elidedText(label, Qt::ElideMiddle, qMax(0, width - kTabPadding));
}

void TabView::setAllowsTruncatedLabels(bool truncate)
{
    m_truncate = truncate;
    update();
}

QSize TabView::sizeHint() const
{
    int total = 0;
    for (int w : tabWidths())
        total += w;
    return QSize(qMax(260, total + 2 * kFrameMargin), 200);
}

QSize TabView::minimumSizeHint() const
{
    return QSize(kMinimumTab, tabBarHeight() + 2 * kFrameMargin);
}

void TabView::placeView(TabViewItem* item)
{
    QWidget* view = item->view();
    if (!view)
        return;
    if (view->parentWidget() != this)
        view->setParent(this);
    view->setGeometry(contentRect());
    view->setVisible(item == m_selected);
}

void TabView::itemChanged(TabViewItem*)
{
    updateGeometry();
    update();
}

void TabView::paintEvent(QPaintEvent*)
{
    if (!m_drawsTabs)
        return;
    QPainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    frame.rect = QRect(0, tabBarHeight() - 1, width(), height() - tabBarHeight() + 1);
    frame.shape = QTabBar::RoundedNorth;
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);

    const QList<int> widths = tabWidths();
    for (int i = 0; i < m_items.size(); ++i) {
        QStyleOptionTab tab;
        tab.initFrom(this);
        tab.rect = tabRect(i, widths);
        tab.shape = QTabBar::RoundedNorth;
        tab.text = shownLabel(i, tab.rect.width());
        tab.position = m_items.size() == 1 ? QStyleOptionTab::OnlyOneTab
                       : i == 0             ? QStyleOptionTab::Beginning
                       : i == m_items.size() - 1 ? QStyleOptionTab::End
                                                 : QStyleOptionTab::Middle;
        if (m_items.at(i) == m_selected)
            tab.state |= QStyle::State_Selected;
        else
            tab.state &= ~QStyle::State_Selected;
        if (!tab.rect.contains(mapFromGlobal(QCursor::pos())))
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
        const QList<int> widths = tabWidths();
        for (int i = 0; i < m_items.size(); ++i) {
            const QRect rect = tabRect(i, widths);
            if (!rect.contains(help->pos()))
                continue;
            const QString label = m_items.at(i)->label();
            if (shownLabel(i, rect.width()) != label) {
                QToolTip::showText(help->globalPos(), label, this, rect);
                return true;
            }
            break;
        }
    }
    return QWidget::event(event);
}

void TabView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        for (TabViewItem* item : std::as_const(m_items))
            placeView(item);
        updateGeometry();
    }
    QWidget::changeEvent(event);
}
