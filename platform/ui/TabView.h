#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

class QToolButton;
class TabView;

// One tab of a TabView: a label, the view shown while the tab is selected, and an identifier
// object that the owner of the tab view chooses (a skin keeps the tab's view controller there).
// The item owns its view and its identifier: both go when the item goes.
class TabViewItem : public QObject
{
    Q_OBJECT
public:
    // Takes the identifier (may be null).
    explicit TabViewItem(QObject* identifier = nullptr);
    ~TabViewItem() override;

    QObject* identifier() const { return m_identifier; }
    // Takes the new identifier; an earlier one is deleted.
    void setIdentifier(QObject* identifier);

    QString label() const { return m_label; }
    void setLabel(const QString& label);

    QWidget* view() const { return m_view; }
    // Takes the view; the earlier one is deleted. In a tab view the view fills the content area.
    void setView(QWidget* view);

    TabView* tabView() const { return m_tabView; }

private:
    friend class TabView;

    QPointer<QObject> m_identifier;
    QString m_label;
    QPointer<QWidget> m_view;
    QPointer<TabView> m_tabView;
};

// Tabs across the top, centred, and below them the selected tab's view in a framed content area.
// Labels use the widget's font. When the tabs do not fit they are narrowed, the widest first, and
// their labels cut at the end (allowsTruncatedLabels), but no tab below the start of its label and
// an ellipsis; tabs that still do not fit scroll between two arrows at the right end. A click on a
// tab selects it; subclasses may take the mouse over themselves. Ctrl+Tab and Ctrl+PgDn select the
// next tab, Ctrl+Shift+Tab and Ctrl+PgUp the previous one, wrapping at the ends, when the focused
// control in the shown view leaves them (the tab view itself takes no focus: the view keeps it);
// a tab view that draws no tabs leaves them to its owner, who selects its tabs itself.
// Main thread only.
class TabView : public QWidget
{
    Q_OBJECT
public:
    explicit TabView(QWidget* parent = nullptr);
    ~TabView() override;

    // The tab view takes the item.
    void addTabViewItem(TabViewItem* item);
    void insertTabViewItem(TabViewItem* item, int index);
    // Removes the item and deletes it (later, so a caller inside its view is safe).
    void removeTabViewItem(TabViewItem* item);
    // Removes the item and hands it to the caller, view and identifier with it.
    TabViewItem* takeTabViewItem(TabViewItem* item);

    int numberOfTabViewItems() const { return int(m_items.size()); }
    QList<TabViewItem*> tabViewItems() const { return m_items; }
    TabViewItem* tabViewItemAtIndex(int index) const;
    int indexOfTabViewItem(const TabViewItem* item) const;
    // -1 when no item has it.
    int indexOfTabViewItemWithIdentifier(const QObject* identifier) const;
    // The tab under a point of this widget, nullptr when none.
    TabViewItem* tabViewItemAtPoint(const QPoint& point) const;

    TabViewItem* selectedTabViewItem() const { return m_selected; }
    // Selecting the selected item again does nothing.
    void selectTabViewItem(TabViewItem* item);
    void selectTabViewItemAtIndex(int index);
    void selectFirstTabViewItem();

    // Where the selected view goes, in this widget's coordinates.
    QRect contentRect() const;
    // The area of a tab, in this widget's coordinates.
    QRect tabRect(int index) const;

    bool allowsTruncatedLabels() const { return m_truncate; }
    void setAllowsTruncatedLabels(bool truncate);

    // Without tabs the view fills the whole widget, unframed, and clicks select nothing: the
    // owner shows the tabs elsewhere (buttons beside it) and selects them itself.
    bool drawsTabs() const { return m_drawsTabs; }
    void setDrawsTabs(bool draws);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The label as drawn in a tab of the given width.
    QString shownLabel(int index, int width) const;
    // True while the tabs do not fit and scroll between the arrows.
    bool scrollsTabs() const;
    // The part of the tab row where tabs show, in this widget's coordinates (the arrows excluded).
    QRect visibleTabArea() const;

signals:
    void didSelectTabViewItem(TabViewItem* item);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

    // Whether the keys that step through the tabs stop at this item; all do unless a subclass says.
    virtual bool selectableByKey(const TabViewItem* item) const;
    // While something is dragged over the tab view: over an arrow the tabs scroll that way, a
    // step now and more while the pointer stays; elsewhere they stop.
    void dragScrollAt(const QPoint& point);
    void stopDragScroll();

private:
    friend class TabViewItem;
    struct Layout
    {
        QList<int> widths;
        int first = 0;    // x of the first tab
        int total = 0;    // all tabs together
        bool scrolls = false;
        QRect area;       // where tabs show
        int maxOffset = 0;
    };

    void itemChanged(TabViewItem* item);
    void placeView(TabViewItem* item);
    int tabBarHeight() const;
    int arrowWidth() const;
    Layout layout() const;
    QRect tabRect(int index, const Layout& layout) const;
    struct Measured
    {
        int natural;
        int minimum;
    };
    Measured measured(const QString& label) const;
    void tabsChanged();
    void scrollBy(int direction);
    void makeVisible(int index);
    void selectNext(int step);

    QList<TabViewItem*> m_items;
    QPointer<TabViewItem> m_selected;
    bool m_truncate = false;
    bool m_drawsTabs = true;
    int m_scrollOffset = 0;
    QToolButton* m_scrollLeft = nullptr;
    QToolButton* m_scrollRight = nullptr;
    QTimer m_dragScroll;
    int m_dragScrollDirection = 0;
    mutable QHash<QString, Measured> m_measuredWidths;
    mutable QString m_measuredFont;
};
