#pragma once

#include "KavelTabButtonMatrix.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QToolButton>

class ButtonCell;
class MetalButtonMatrixBox;
class MetalWindowController;
class QWidget;
class TabViewItem;

// The panel's column of tab buttons: one button a tab between a scroll button at the top and one
// at the bottom, showing whole rows and scrolling a row at a time. The shown tab's button stands
// out (highlighted, titled in bold).
class MetalTabColumn final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kWidth = 104;
    static constexpr int kCellHeight = 24;
    static constexpr int kCellSpacing = 4;
    static constexpr int kRow = kCellHeight + kCellSpacing;

    MetalTabColumn(MetalWindowController* controller, QWidget* box, QWidget* skinWindow, const QImage& scrollTopIcon,
                   const QImage& scrollBottomIcon);

    KavelTabButtonMatrix* matrix() const { return m_matrix; }
    QToolButton* scrollTopButton() const { return m_scrollTop; }
    QToolButton* scrollBottomButton() const { return m_scrollBottom; }
    int firstShownRow() const { return m_firstRow; }
    int shownRows() const { return m_visibleRows; }

    // Lays the column out from x, between top and bottom of its box: whole rows, the button box
    // centred in the space between the scroll buttons.
    void layOut(int x, int top, int bottom);
    // One button a tab; the button selected before stays selected while its tab is there, else
    // the one of the tab shown.
    void load(const QList<TabViewItem*>& items, TabViewItem* shown);
    // The button of the tab shown.
    void showTab(TabViewItem* item);
    // Scrolls by whole rows until the button's row is shown.
    void showRowOf(ButtonCell* cell);
    // A click on a button: it alone is highlighted.
    void highlight(ButtonCell* cell);
    void setFont(const QFont& font);
    void setScrollButtons();
    void scrollTop();
    void scrollBottom();
    void scrollToStart();

private:
    void markShownButton();
    void placeMatrix();

    QPointer<QToolButton> m_scrollTop;
    QPointer<QToolButton> m_scrollBottom;
    QPointer<MetalButtonMatrixBox> m_box;
    QPointer<KavelTabButtonMatrix> m_matrix;
    int m_firstRow = 0;
    int m_visibleRows = 0;
};
