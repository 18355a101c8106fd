#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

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
// Labels use the widget's font; when the tabs do not fit they are narrowed and their labels
// elided (allowsTruncatedLabels), otherwise they run past the edges. A click on a tab selects it;
// subclasses may take the mouse over themselves. Main thread only.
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

signals:
    void didSelectTabViewItem(TabViewItem* item);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

    // The label as drawn in a tab of the given width.
    QString shownLabel(int index, int width) const;

private:
    friend class TabViewItem;
    void itemChanged(TabViewItem* item);
    void placeView(TabViewItem* item);
    int tabBarHeight() const;
    QList<int> tabWidths() const;
    int naturalWidth(const QString& label) const;
    QRect tabRect(int index, const QList<int>& widths) const;

    QList<TabViewItem*> m_items;
    QPointer<TabViewItem> m_selected;
    bool m_truncate = false;
    bool m_drawsTabs = true;
    mutable QHash<QString, int> m_measuredWidths;
    mutable QString m_measuredFont;
};
