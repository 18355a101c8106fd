/*
 * Shows a run of whole rows of a taller button matrix by sliding the matrix up and down inside a
 * box that clips it. The first shown row and the number of visible rows are the shared state:
 * layOut sets the second, while scrolling, focus moves and clamping change the first. After a
 * change to either, placeMatrix has to run before setScrollButtons, because it clamps the first
 * row that the buttons' enabled state is worked out from. Selection decides which title is bold,
 * and highlighting is kept apart from it.
 */
#include "MetalTabColumn.h"

#include "ButtonMatrix.h"
#include "KavelTabButtonMatrix.h"
#include "MetalPlacement.h"
#include "MetalViews.h"
#include "TabView.h"

#include <QPixmap>
#include <QToolButton>

namespace {

constexpr int kScrollButtonHeight = 16;

QToolButton* scrollButton(QWidget* parent, const QString& name, const QImage& icon)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(QPixmap::fromImage(icon));
    button->setAutoRaise(true);
    return button;
}

} // namespace

MetalTabColumn::MetalTabColumn(MetalWindowController* controller, QWidget* box, QWidget* skinWindow,
                               const QImage& scrollTopIcon, const QImage& scrollBottomIcon)
    : QObject(box)
{
    m_scrollTop = scrollButton(box, QStringLiteral("ScrollTopButton"), scrollTopIcon);
    connect(m_scrollTop, &QToolButton::clicked, this, &MetalTabColumn::scrollTop);
    m_scrollBottom = scrollButton(box, QStringLiteral("ScrollBottomButton"), scrollBottomIcon);
    connect(m_scrollBottom, &QToolButton::clicked, this, &MetalTabColumn::scrollBottom);

    m_box = new MetalButtonMatrixBox(controller, box);
    m_box->setObjectName(QStringLiteral("ButtonMatrixBox"));
    m_matrix = new KavelTabButtonMatrix(m_box);
    m_matrix->setObjectName(QStringLiteral("TabButtonMatrix"));
    m_matrix->setCellSize(QSizeF(kWidth, kCellHeight));
    m_matrix->setIntercellSpacing(QSizeF(0, kCellSpacing));
    m_matrix->setDrawsBackground(false);
    m_matrix->renewRows(0, 1);
    m_matrix->setSkinWindow(skinWindow);
    // Keyboard focus can reach a row outside the box, so the column scrolls after it.
    connect(m_matrix, &ButtonMatrix::focusMoved, this, &MetalTabColumn::showRowOf);
}

void MetalTabColumn::layOut(int x, int top, int bottom)
{
    m_scrollTop->setGeometry(x, top, kWidth, kScrollButtonHeight);
    // In a column too short for both buttons the bottom one is put right under the top one rather
    // than over it.
    m_scrollBottom->setGeometry(x, qMax(top + kScrollButtonHeight, bottom - kScrollButtonHeight), kWidth,
                                kScrollButtonHeight);
    // QRect's bottom is the last row inside it: a button at 10 with height 16 has bottom 25, so
    // the free space starts at 26.
    const int spaceTop = m_scrollTop->geometry().bottom() + 1;
    const int available = m_scrollBottom->y() - spaceTop;
    m_visibleRows = MetalPlacement::rowsThatFit(available, kRow);
    const int boxHeight = m_visibleRows * kRow;
    // The rest that makes no whole row is halved above and below: with 180 free and six rows of 28
    // the box is 168 high and starts 6 lower.
    m_box->setGeometry(x, spaceTop + (available - boxHeight) / 2, kWidth, boxHeight);
    placeMatrix();
    setScrollButtons();
}

void MetalTabColumn::load(const QList<TabViewItem*>& items, TabViewItem* shown)
{
    // Read before the new tabs are loaded. The selection is carried over by title, so a renamed
    // tab loses it and the first of two equal labels gets it; a transparent cell counts as no
    // selection.
    const ButtonCell* selected = m_matrix->selectedCell();
    const QString remembered = selected && !selected->isTransparent() ? selected->title() : QString();
    TabViewItem* toSelect = nullptr;
    for (TabViewItem* item : items) {
        if (!remembered.isEmpty() && item->label() == remembered) {
            toSelect = item;
            break;
        }
    }
    m_matrix->loadTabItems(items, 0, toSelect ? toSelect : shown);
    // Convex buttons that darken when highlighted: the shown tab's button stands out.
    for (ButtonCell* cell : m_matrix->cells()) {
        cell->setBordered(true);
        cell->setBezelStyle(1);
        cell->setGradientType(4);
    }
    markShownButton();
    placeMatrix();
    setScrollButtons();
    m_matrix->update();
}

void MetalTabColumn::showTab(TabViewItem* item)
{
    // With no item, or one without a button, every highlight goes out but the selection, and with
    // it the bold title, stays where it was.
    ButtonCell* shownCell = nullptr;
    for (ButtonCell* cell : m_matrix->cells()) {
        const bool shown = item && m_matrix->tabItemOf(cell) == item;
        cell->setHighlighted(shown);
        if (shown)
            shownCell = cell;
    }
    if (shownCell) {
        m_matrix->selectCell(shownCell);
        m_matrix->setHighlightedButton(shownCell);
    }
    markShownButton();
}

void MetalTabColumn::showRowOf(ButtonCell* cell)
{
    int row = -1;
    if (!cell || !m_matrix->getRowColumn(cell, &row, nullptr))
        return;
    // Scrolls no further than needed: with rows 2 to 5 shown, row 1 makes the first row 1, and row
    // 7 makes it 4 so that 7 comes last. A row already in view changes nothing.
    if (row < m_firstRow)
        m_firstRow = row;
    else if (m_visibleRows > 0 && row >= m_firstRow + m_visibleRows)
        m_firstRow = row - m_visibleRows + 1;
    else
        return;
    placeMatrix();
    setScrollButtons();
}

void MetalTabColumn::highlight(ButtonCell* cell)
{
    for (ButtonCell* each : m_matrix->cells())
        each->setHighlighted(each == cell);
    m_matrix->setHighlightedButton(cell);
}

void MetalTabColumn::setFont(const QFont& font)
{
    m_matrix->setFont(font);
    markShownButton();
}

void MetalTabColumn::markShownButton()
{
    // The shown tab's button is titled in bold: the highlight alone also follows a hovering drag.
    const ButtonCell* shown = m_matrix->selectedCell();
    QFont bold = m_matrix->font();
    bold.setBold(true);
    // The other cells get no font of their own, which also takes the bold off the button shown
    // before.
    for (ButtonCell* cell : m_matrix->cells())
        cell->setFont(cell == shown ? std::optional<QFont>(bold) : std::nullopt);
    m_matrix->update();
}

void MetalTabColumn::placeMatrix()
{
    const int rows = m_matrix->numberOfRows();
    // Clamped here because a new layout or another set of tabs may leave the old first row out of
    // range.
    m_firstRow = MetalPlacement::clampedFirstRow(m_firstRow, m_visibleRows, rows);
    const QSize cells = m_matrix->cellsSize();
    // The matrix moves up behind the box's top edge: a first row of 3 gives a y of -84.
    m_matrix->setGeometry(0, -m_firstRow * kRow, m_box->width(), qMax(cells.height(), 0));
}

void MetalTabColumn::setScrollButtons()
{
    const int rows = m_matrix->numberOfRows();
    m_scrollBottom->setEnabled(MetalPlacement::canScrollTowardsEnd(m_firstRow, m_visibleRows, rows));
    m_scrollTop->setEnabled(MetalPlacement::canScrollTowardsStart(m_firstRow));
}

void MetalTabColumn::scrollTop()
{
    if (!MetalPlacement::canScrollTowardsStart(m_firstRow))
        return;
    --m_firstRow;
    placeMatrix();
    setScrollButtons();
}

void MetalTabColumn::scrollBottom()
{
    if (!MetalPlacement::canScrollTowardsEnd(m_firstRow, m_visibleRows, m_matrix->numberOfRows()))
        return;
    ++m_firstRow;
    placeMatrix();
    setScrollButtons();
}

void MetalTabColumn::scrollToStart()
{
    while (MetalPlacement::canScrollTowardsStart(m_firstRow))
        scrollTop();
}
