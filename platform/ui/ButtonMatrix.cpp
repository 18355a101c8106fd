/*
 * Paints a grid of push buttons in a single widget, its cells being plain objects rather than
 * child widgets, and adds a scroll view that can hold it. The matrix owns its cells in one
 * row-by-row vector and works out index, row, column and pixel frame from the cell size and
 * spacing. A cell setter that alters the look goes through changed(), which repaints that cell's
 * frame; draw() and the tooltip's check for a cut title share layout() and titleLines(). Mouse and
 * keyboard clicks meet in performClick(), which emits its signal last because a receiver may
 * rebuild the matrix. Raw cell pointers for the selection and the presses are dropped before their
 * cells are destroyed.
 */
#include "ButtonMatrix.h"

#include "SoundService.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolTip>
#include <cmath>
#include <utility>

ButtonCell::~ButtonCell() = default;

void ButtonCell::changed()
{
    // A cell has no matrix until makeCell() sets the pointer, so setters called inside a factory
    // end here without a repaint.
    if (m_matrix)
        m_matrix->updateCell(this);
}

void ButtonCell::setTransparent(bool transparent)
{
    m_transparent = transparent;
    changed();
}

void ButtonCell::setTitle(const QString& title)
{
    m_title = title;
    changed();
}

void ButtonCell::setImage(const QImage& image)
{
    m_image = image;
    changed();
}

void ButtonCell::setFont(const std::optional<QFont>& font)
{
    m_font = font;
    changed();
}

void ButtonCell::setSound(const ArchivedSound& sound)
{
    // No changed() here: the sound has no part in the drawing, so there is nothing to repaint.
    m_sound = sound;
}

void ButtonCell::setImagePosition(int position)
{
    m_imagePosition = position;
    changed();
}

void ButtonCell::setTitleAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    changed();
}

void ButtonCell::setBordered(bool bordered)
{
    m_bordered = bordered;
    changed();
}

void ButtonCell::setBezelStyle(int bezel)
{
    m_bezel = bezel;
    changed();
}

void ButtonCell::setGradientType(int gradient)
{
    m_gradient = gradient;
    changed();
}

void ButtonCell::setHighlighted(bool highlighted)
{
    // mouseMoveEvent() calls this for each move of a held press, so an unchanged state must not
    // cause a repaint.
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    changed();
}

// Pure geometry: nothing is painted or stored, so draw() and shownTitle() get the same rectangles
// for the same frame, image and font. A part that is not shown gets a null QRect, which callers
// detect with isValid(). Both output pointers must be non-null.
void ButtonCell::layout(const QRect& frame, const QSize& imageSize, const QFontMetrics& metrics, QRect* imageRect,
                        QRect* titleRect) const
{
    // A margin of 3 pixels on each side keeps the content off the border: an 80x60 frame leaves
    // 74x54.
    const QRect inner = frame.adjusted(3, 3, -3, -3);
    const QSize image = imageSize.boundedTo(inner.size());
    // A title too long for one line takes two where the cell leaves room for them.
    int textHeight = m_title.isEmpty() ? 0 : metrics.height();
    // Only the stacked positions reserve a second line here. With 54 pixels of inner height, a 32
    // pixel image and 14 pixel lines, two lines would need 32 + 2 + 28 = 62, so the title stays on
    // one.
    if (textHeight && (m_imagePosition == ImageAbove || m_imagePosition == ImageBelow)
        && metrics.horizontalAdvance(m_title) > inner.width()
        && inner.height() >= image.height() + 2 + 2 * metrics.height())
        textHeight = 2 * metrics.height();
    const auto centred = [&](const QRect& area) {
        return QRect(area.x() + (area.width() - image.width()) / 2, area.y() + (area.height() - image.height()) / 2,
                     image.width(), image.height());
    };
    switch (m_imagePosition) {
    case NoImage:
        *imageRect = QRect();
        *titleRect = inner;
        break;
    case ImageOnly:
    // An overlapping title is laid over the whole inner area, on top of the centred image; draw()
    // paints the image first for that reason.
    case ImageOverlaps:
        *imageRect = centred(inner);
        *titleRect = m_imagePosition == ImageOnly ? QRect() : inner;
        break;
    case ImageLeft:
    case ImageRight: {
        const int gap = 4;
        const int titleWidth = qMax(0, inner.width() - image.width() - gap);
        // QRect::right() is x + width - 1, so the 1 is added back to make the image end flush with
        // the inner edge.
        const int imageX = m_imagePosition == ImageLeft ? inner.x() : inner.right() + 1 - image.width();
        *imageRect = QRect(imageX, inner.y() + (inner.height() - image.height()) / 2, image.width(), image.height());
        const int titleX = m_imagePosition == ImageLeft ? imageX + image.width() + gap : inner.x();
        *titleRect = QRect(titleX, inner.y(), titleWidth, inner.height());
        break;
    }
    case ImageBelow:
    case ImageAbove:
    // A position outside the enum is laid out with the image above, but its title is given one
    // line at most.
    default: {
        // The image and the title as one block, centred in the cell.
        const int gap = textHeight ? 2 : 0;
        // Example with the image above, a frame at 0,0 of 80x60, a 32 pixel image and a 14 pixel
        // line: the block is 32 + 2 + 14 = 48 high, top is 3 + (54 - 48) / 2 = 6, and the title
        // starts at 6 + 32 + 2 = 40.
        const int block = qMin(inner.height(), image.height() + gap + textHeight);
        const int top = inner.y() + (inner.height() - block) / 2;
        // When the block had to be cut to the inner height, the image gives up the pixels and the
        // text keeps its full height.
        const int imageHeight = qMax(0, qMin(image.height(), block - gap - textHeight));
        const QRect imageArea(inner.x(), m_imagePosition == ImageBelow ? top + textHeight + gap : top, inner.width(),
                              imageHeight);
        *imageRect = QRect(imageArea.x() + (imageArea.width() - image.width()) / 2, imageArea.y(), image.width(),
                           imageHeight);
        *titleRect = QRect(inner.x(), m_imagePosition == ImageBelow ? top : top + imageHeight + gap, inner.width(),
                           textHeight);
        break;
    }
    }
}

// Paints in layers: bevel or highlight, then image, then title. The frame is in the painter's
// coordinates. The view may be null; palette and font then fall back to defaults, and a bordered
// cell without a gradient gets no bevel, since that needs the view's style.
void ButtonCell::draw(QPainter& painter, const QRect& frame, const QWidget* view) const
{
    if (m_transparent)
        return;
    // One painter serves all cells of a paint event, so font, pen, brush and antialiasing set here
    // must not leak into the next cell.
    painter.save();
    const QPalette palette = view ? view->palette() : QPalette();
    if (m_bordered) {
        QStyleOptionButton option;
        if (view)
            option.initFrom(view);
        option.rect = frame;
        option.state |= m_highlighted ? QStyle::State_Sunken : QStyle::State_Raised;
        // initFrom() copies the state of the whole matrix; without this, focus or hover on the
        // widget would show on each bordered cell.
        option.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
        if (m_gradient != 0) {
            // Concave cells lighten towards the bottom, convex ones towards the top.
            const bool convex = m_gradient >= 3;
            // Strong gradients use 30 and weak ones 15. A strong convex cell runs from
            // lighter(130) at the top to darker(115) at the bottom; a weak one from lighter(115)
            // to darker(107), as 15 / 2 rounds down to 7.
            const int strength = (m_gradient == 2 || m_gradient == 4) ? 30 : 15;
            QColor base = palette.color(QPalette::Button);
            if (m_highlighted)
                base = base.darker(115);
            QLinearGradient fill(frame.topLeft(), frame.bottomLeft());
            fill.setColorAt(0, convex ? base.lighter(100 + strength) : base.darker(100 + strength / 2));
            fill.setColorAt(1, convex ? base.darker(100 + strength / 2) : base.lighter(100 + strength));
            const qreal radius = m_bezel == 1 ? 6 : 2;
            painter.setRenderHint(QPainter::Antialiasing);
            // Thick bezels get a wider outline: bezel 3 draws 2 pixels, bezel 4 draws 3, lower
            // values 1.
            painter.setPen(QPen(palette.color(QPalette::Mid), m_bezel >= 3 ? m_bezel - 1 : 1));
            painter.setBrush(fill);
            // The half pixel inset puts a 1 pixel outline on pixel centres, so its straight edges
            // stay sharp under antialiasing and inside the frame.
            painter.drawRoundedRect(QRectF(frame).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        } else if (view) {
            view->style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &painter, view);
        }
    } else if (m_highlighted) {
        painter.fillRect(frame, palette.color(QPalette::Highlight).lighter(160));
    }

    // A cell without a font of its own follows the view's font. shownTitle() makes the same choice
    // and must keep doing so, or the tooltip would judge a different text width.
    const QFont font = m_font.value_or(view ? view->font() : QFont());
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const QSize imageSize = m_image.isNull() ? QSize() : m_image.size();
    QRect imageRect;
    QRect titleRect;
    layout(frame, imageSize, metrics, &imageRect, &titleRect);
    if (!m_image.isNull() && imageRect.isValid())
        painter.drawImage(imageRect, m_image);
    if (!m_title.isEmpty() && titleRect.isValid()) {
        painter.setPen(palette.color(QPalette::ButtonText));
        // The quotient may be 0 in a low frame or 3 and more in a high one; titleLines() still
        // gives one line in the first case and never more than two in the second.
        const QStringList lines = titleLines(m_title, metrics, titleRect.width(), titleRect.height() / metrics.height());
        const int lineHeight = metrics.height();
        // The lines are centred vertically as a group, so a single line sits in the middle of a
        // title area that is higher than it.
        int y = titleRect.y() + (titleRect.height() - int(lines.size()) * lineHeight) / 2;
        for (const QString& line : lines) {
            painter.drawText(QRect(titleRect.x(), y, titleRect.width(), lineHeight), int(m_alignment | Qt::AlignVCenter),
                             line);
            y += lineHeight;
        }
    }
    painter.restore();
}

namespace {

// Where a label may break: after a space or a link's separators.
const QString& titleBreaks()
{
    static const QString breaks = QStringLiteral(" /.@-_?&=:");
    return breaks;
}

// How many leading characters of the text fit in the width.
qsizetype leadingFit(const QString& text, const QFontMetrics& metrics, int width)
{
    // Measures the whole prefix each time instead of adding up single characters, so kerning and
    // shaping count. A negative width gives 0.
    qsizetype fits = 0;
    while (fits < text.size() && metrics.horizontalAdvance(text.left(fits + 1)) <= width)
        ++fits;
    return fits;
}

// The text cut at its end with "…" after its last whole word that fits; a first word too long
// for the width is cut where it must be.
QString elidedAtWord(const QString& text, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QString ellipsis = QStringLiteral("\u2026");
    // Room for the ellipsis is taken off first. If "Open th" is what fits of "Open the file", the
    // search goes back from 7 to 5, just after the space, and the result is "Open…".
    const qsizetype fits = leadingFit(text, metrics, width - metrics.horizontalAdvance(ellipsis));
    // A break too early would throw away more than half of the room.
    for (qsizetype i = fits; i > fits / 2 && i > 0; --i) {
        // A cut right before a space is as good as one after a separator: the last word is whole
        // in both cases.
        const bool before = i < text.size() && text.at(i).isSpace();
        if (before || titleBreaks().contains(text.at(i - 1))) {
            const QString kept = text.left(i).trimmed();
            if (!kept.isEmpty())
                return kept + ellipsis;
        }
    }
    return metrics.elidedText(text, Qt::ElideRight, width);
}

} // namespace

// Measures with the metrics passed in, so they must belong to the font the title is painted with.
// An empty title or a width of 0 or less gives no lines.
QStringList ButtonCell::titleLines(const QString& title, const QFontMetrics& metrics, int width, int maxLines)
{
    if (title.isEmpty() || width <= 0)
        return {};
    if (metrics.horizontalAdvance(title) <= width)
        return {title};
    // The start of a label tells most ("example.org/…", "someone@…"): it is cut at its end,
    // after a whole word where one fits.
    if (maxLines < 2)
        return {elidedAtWord(title, metrics, width)};
    const qsizetype fits = leadingFit(title, metrics, width);
    // The first line breaks after a space or a link's separators when one is not too early.
    qsizetype cut = fits;
    for (qsizetype i = fits; i > fits / 2; --i) {
        if (titleBreaks().contains(title.at(i - 1))) {
            cut = i;
            break;
        }
    }
    // Where not even one character fits, the first line still takes one, so it is not left empty.
    if (cut == 0)
        cut = 1;
    const QString first = title.left(cut).trimmed();
    const QString rest = title.mid(cut).trimmed();
    // Only spaces were left after the cut, so no second line is needed.
    if (rest.isEmpty())
        return {first};
    return {first, elidedAtWord(rest, metrics, width)};
}

bool ButtonCell::isTitleCut(const QRect& frame, const QWidget* view) const
{
    const QStringList shown = shownTitle(frame, view);
    QString joined;
    for (const QString& line : shown)
        joined += line;
    // Trimming at a line break drops spaces, so both texts are compared without them; otherwise
    // each wrapped title would count as cut. An ellipsis or a missing part makes them differ.
    QString whole = m_title;
    whole.remove(QLatin1Char(' '));
    joined.remove(QLatin1Char(' '));
    return !m_title.isEmpty() && joined != whole;
}

QStringList ButtonCell::shownTitle(const QRect& frame, const QWidget* view) const
{
    const QFontMetrics metrics(m_font.value_or(view ? view->font() : QFont()));
    QRect imageRect;
    QRect titleRect;
    layout(frame, m_image.isNull() ? QSize() : m_image.size(), metrics, &imageRect, &titleRect);
    // An image-only cell has no title area and so shows no lines; isTitleCut() then reports its
    // title as cut, which puts it in the tooltip.
    if (m_title.isEmpty() || !titleRect.isValid())
        return {};
    return titleLines(m_title, metrics, titleRect.width(), titleRect.height() / metrics.height());
}

ButtonMatrix::ButtonMatrix(QWidget* parent) : QWidget(parent)
{
    // Without tracking, move events arrive only while a button is held, which is all
    // mouseMoveEvent() needs.
    setMouseTracking(false);
}

ButtonMatrix::~ButtonMatrix() = default;

void ButtonMatrix::setCellFactory(CellFactory factory)
{
    m_factory = std::move(factory);
}

// Each cell of the grid is made here, so the link back to the matrix is set in one place. A
// missing factory, or one that returns null, yields a plain ButtonCell; the vector therefore never
// holds a null cell, and other methods dereference its entries unchecked.
std::unique_ptr<ButtonCell> ButtonMatrix::makeCell() const
{
    std::unique_ptr<ButtonCell> cell = m_factory ? m_factory() : std::make_unique<ButtonCell>();
    if (!cell)
        cell = std::make_unique<ButtonCell>();
    cell->m_matrix = const_cast<ButtonMatrix*>(this);
    return cell;
}

void ButtonMatrix::renewRows(int rows, int columns)
{
    // These point into m_cells and must be reset before clear() destroys the cells. m_focusIndex
    // may stay: it is a position, and focusedIndex() checks it against the new cells.
    m_selected = nullptr;
    m_pressed = nullptr;
    m_keyPressed = nullptr;
    m_cells.clear();
    m_rows = qMax(0, rows);
    m_columns = qMax(0, columns);
    for (int i = 0; i < m_rows * m_columns; ++i)
        m_cells.push_back(makeCell());
    updateGeometry();
    update();
}

void ButtonMatrix::addRow()
{
    // A matrix without columns still counts its rows; they hold no cells.
    for (int i = 0; i < m_columns; ++i)
        m_cells.push_back(makeCell());
    ++m_rows;
    updateGeometry();
    update();
}

// Takes the row's cells out of the vector, which moves later rows up by one. Cell pointers into
// the removed row are invalid afterwards; a row out of range is ignored.
void ButtonMatrix::removeRow(int row)
{
    if (row < 0 || row >= m_rows)
        return;
    const auto first = m_cells.begin() + qsizetype(row) * m_columns;
    for (auto it = first; it != first + m_columns; ++it) {
        // Forgetting a held cell also cancels its click: the later release finds a null pointer.
        if (it->get() == m_selected)
            m_selected = nullptr;
        if (it->get() == m_pressed)
            m_pressed = nullptr;
        if (it->get() == m_keyPressed)
            m_keyPressed = nullptr;
    }
    m_cells.erase(first, first + m_columns);
    --m_rows;
    updateGeometry();
    update();
}

ButtonCell* ButtonMatrix::cellAt(int row, int column) const
{
    if (row < 0 || column < 0 || row >= m_rows || column >= m_columns)
        return nullptr;
    return m_cells.at(size_t(row) * size_t(m_columns) + size_t(column)).get();
}

QList<ButtonCell*> ButtonMatrix::cells() const
{
    QList<ButtonCell*> list;
    list.reserve(qsizetype(m_cells.size()));
    for (const auto& cell : m_cells)
        list << cell.get();
    return list;
}

// Searches by address and never dereferences the cell, so a null or foreign pointer just gives
// false; updateCell() relies on this. With 3 columns, index 7 is row 2, column 1. Either output
// may be null, and both stay untouched on failure.
bool ButtonMatrix::getRowColumn(const ButtonCell* cell, int* row, int* column) const
{
    for (size_t i = 0; i < m_cells.size(); ++i) {
        if (m_cells[i].get() == cell && m_columns > 0) {
            if (row)
                *row = int(i) / m_columns;
            if (column)
                *column = int(i) % m_columns;
            return true;
        }
    }
    return false;
}

// Does not check the range. With the default 80x60 cells and spacing of 5, row 1, column 2 starts
// at 170,65. Fractional sizes are rounded outwards to whole pixels.
QRect ButtonMatrix::cellFrame(int row, int column) const
{
    const qreal x = column * (m_cellSize.width() + m_spacing.width());
    const qreal y = row * (m_cellSize.height() + m_spacing.height());
    return QRectF(x, y, m_cellSize.width(), m_cellSize.height()).toAlignedRect();
}

ButtonCell* ButtonMatrix::cellAtPoint(const QPoint& point, int* row, int* column) const
{
    const qreal pitchX = m_cellSize.width() + m_spacing.width();
    const qreal pitchY = m_cellSize.height() + m_spacing.height();
    // A pitch of 0 would divide by zero below, and negative points lie outside the grid.
    if (point.x() < 0 || point.y() < 0 || pitchX <= 0 || pitchY <= 0)
        return nullptr;
    const int c = int(std::floor(point.x() / pitchX));
    const int r = int(std::floor(point.y() / pitchY));
    // The rest within one pitch tells cell from spacing: with a pitch of 85 and a width of 80, x =
    // 82 falls in the gap after column 0, while x = 90 is 5 pixels into column 1.
    if (point.x() - c * pitchX >= m_cellSize.width() || point.y() - r * pitchY >= m_cellSize.height())
        return nullptr;
    ButtonCell* cell = cellAt(r, c);
    if (cell) {
        if (row)
            *row = r;
        if (column)
            *column = c;
    }
    return cell;
}

// Changes the geometry but not the widget's own size: a layout picks up the new size hint, and
// without one the owner calls sizeToCells().
void ButtonMatrix::setCellSize(const QSizeF& size)
{
    m_cellSize = size;
    updateGeometry();
    update();
}

void ButtonMatrix::setIntercellSpacing(const QSizeF& spacing)
{
    m_spacing = spacing;
    updateGeometry();
    update();
}

QSize ButtonMatrix::cellsSize() const
{
    // There is one gap fewer than there are columns: 3 columns of 80 with gaps of 5 take 250. The
    // qMax keeps an empty grid from subtracting a gap.
    const qreal w = m_columns * m_cellSize.width() + qMax(0, m_columns - 1) * m_spacing.width();
    const qreal h = m_rows * m_cellSize.height() + qMax(0, m_rows - 1) * m_spacing.height();
    return QSizeF(qMax<qreal>(0, w), qMax<qreal>(0, h)).toSize();
}

void ButtonMatrix::sizeToCells()
{
    resize(cellsSize());
}

QSize ButtonMatrix::sizeHint() const
{
    return cellsSize();
}

void ButtonMatrix::setDrawsBackground(bool draws)
{
    m_drawsBackground = draws;
    update();
}

void ButtonMatrix::setBackgroundColor(const QColor& color)
{
    m_background = color;
    update();
}

// Only records the cell, with no repaint and no signal. The pointer is not checked against the
// grid; null clears the selection.
void ButtonMatrix::selectCell(ButtonCell* cell)
{
    m_selected = cell;
}

// Null and transparent cells are ignored. The highlight is left alone, as the mouse and key
// handlers set and clear it around this call.
void ButtonMatrix::performClick(ButtonCell* cell)
{
    if (!cell || cell->isTransparent())
        return;
    m_selected = cell;
    setFocusedCell(cell);
    if (!cell->sound().isNull())
        SoundService::shared().play(cell->sound());
    // Last on purpose: a receiver may replace the cells or delete the matrix, so neither may be
    // touched after it.
    emit cellClicked(cell);
}

// Resolves the stored index anew on each call and does not write it back, so a cell that is only
// briefly transparent gets the focus again when it returns.
int ButtonMatrix::focusedIndex() const
{
    const int count = int(m_cells.size());
    if (m_focusIndex >= 0 && m_focusIndex < count && !m_cells[size_t(m_focusIndex)]->isTransparent())
        return m_focusIndex;
    // The min handles an index past a shrunken grid: with index 7 and 6 cells the search starts at
    // 5. An index of -1 skips this loop and leads to the first opaque cell.
    for (int i = std::min(m_focusIndex, count) - 1; i >= 0; --i) {
        if (!m_cells[size_t(i)]->isTransparent())
            return i;
    }
    for (int i = 0; i < count; ++i) {
        if (!m_cells[size_t(i)]->isTransparent())
            return i;
    }
    return -1;
}

ButtonCell* ButtonMatrix::focusedCell() const
{
    const int index = focusedIndex();
    return index < 0 ? nullptr : m_cells[size_t(index)].get();
}

void ButtonMatrix::setFocusedCell(ButtonCell* cell)
{
    if (!cell || cell->isTransparent())
        return;
    for (size_t i = 0; i < m_cells.size(); ++i) {
        if (m_cells[i].get() == cell) {
            // The frame is painted only with focus. The old cell must be repainted before the
            // index changes, because focusedCell() is derived from it.
            if (hasFocus())
                updateCell(focusedCell());
            m_focusIndex = int(i);
            if (hasFocus())
                updateCell(cell);
            return;
        }
    }
}

// Works on the flat index, so Left and Right run on into the neighbouring row and Home and End
// span the whole grid. With nowhere to go it returns the current index; -1 means there is no
// opaque cell at all.
int ButtonMatrix::focusTarget(int key) const
{
    const int current = focusedIndex();
    if (current < 0)
        return -1;
    const int count = int(m_cells.size());
    // The first opaque cell from an index on, by a step; -1 when there is none.
    const auto seek = [this, count](int from, int step) {
        for (int i = from; i >= 0 && i < count; i += step) {
            if (!m_cells[size_t(i)]->isTransparent())
                return i;
        }
        return -1;
    };
    int target = -1;
    switch (key) {
    case Qt::Key_Left: target = seek(current - 1, -1); break;
    case Qt::Key_Right: target = seek(current + 1, 1); break;
    // A step of a whole count leaves the range at once, so only the cell directly above is tried;
    // if it is free, the focus stays.
    case Qt::Key_Up: target = seek(current - m_columns, -count); break;
    // With 3 columns and 9 cells of which the last two are free, Down from 5 aims at 8 and
    // searches back to 6. The max keeps that search from ending before the current cell.
    case Qt::Key_Down:
        // Below the end of a short last row lies its last button, as in a file manager's icons.
        if (current + m_columns < count)
            target = std::max(seek(current + m_columns, -1), current);
        break;
    case Qt::Key_Home: target = seek(0, 1); break;
    case Qt::Key_End: target = seek(count - 1, -1); break;
    default: break;
    }
    return target < 0 ? current : target;
}

void ButtonMatrix::moveFocusTo(int index)
{
    if (index < 0 || index >= int(m_cells.size()))
        return;
    setFocusedCell(m_cells[size_t(index)].get());
    ensureCellVisible(index);
    emit focusMoved(m_cells[size_t(index)].get());
}

// Scrolls only the nearest enclosing QScrollArea, and only if this matrix lies within its content;
// without one, nothing happens.
void ButtonMatrix::ensureCellVisible(int index)
{
    if (index < 0 || m_columns <= 0)
        return;
    const QRect frame = cellFrame(index / m_columns, index % m_columns);
    for (QWidget* parent = parentWidget(); parent; parent = parent->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(parent);
        if (!area)
            continue;
        QWidget* content = area->widget();
        if (content && (content == this || content->isAncestorOf(this))) {
            const QPoint centre = mapTo(content, frame.center());
            // ensureVisible() takes a point and margins around it, so the centre with half the
            // frame plus the spacing covers the cell: 45 by 35 for an 80x60 cell with gaps of 5.
            area->ensureVisible(centre.x(), centre.y(), frame.width() / 2 + int(m_spacing.width()),
                                frame.height() / 2 + int(m_spacing.height()));
        }
        return;
    }
}

// Cancels a held Space without a click: the release then finds m_keyPressed empty.
void ButtonMatrix::clearKeyPress()
{
    if (ButtonCell* cell = std::exchange(m_keyPressed, nullptr))
        cell->setHighlighted(false);
}

void ButtonMatrix::keyPressEvent(QKeyEvent* event)
{
    // Keys with modifiers are left to shortcuts and parents. The keypad flag is let through, since
    // the keypad's Enter and arrows carry it.
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    const auto showFocus = [this]() {
        if (!std::exchange(m_showFocus, true))
            updateCell(focusedCell());
    };
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End: {
        const int target = focusTarget(event->key());
        // With no opaque cell the key goes on to QWidget, which ignores it so that a parent may
        // use it.
        if (target < 0)
            break;
        clearKeyPress();
        showFocus();
        moveFocusTo(target);
        event->accept();
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (ButtonCell* cell = focusedCell()) {
            clearKeyPress();
            showFocus();
            event->accept();
            // The click may rebuild or delete this matrix: nothing of it is touched afterwards.
            keyClicked(cell);
            return;
        }
        break;
    case Qt::Key_Space:
        // As a push button: down while the key is held, a click when it comes up.
        if (ButtonCell* cell = focusedCell()) {
            showFocus();
            // Auto-repeat of a held Space is accepted but has no effect, so one long press gives
            // one click.
            if (!event->isAutoRepeat() && !m_keyPressed) {
                m_keyPressed = cell;
                cell->setHighlighted(true);
            }
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void ButtonMatrix::keyReleaseEvent(QKeyEvent* event)
{
    // Repeated keys can send releases of their own; only the real one may click.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && m_keyPressed) {
        // The pointer is emptied and the event accepted before the click, which may destroy the
        // cell and the matrix.
        ButtonCell* cell = std::exchange(m_keyPressed, nullptr);
        cell->setHighlighted(false);
        event->accept();
        keyClicked(cell);
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void ButtonMatrix::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    // A focus gained by mouse or window activation normally shows no frame until a key is used;
    // the window attribute covers windows where the keyboard already moved the focus.
    m_showFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason
                  || window()->testAttribute(Qt::WA_KeyboardFocusChange);
    const int index = focusedIndex();
    if (index < 0)
        return;
    updateCell(m_cells[size_t(index)].get());
    // Only for Tab: scrolling on a mouse focus would move the cells under the pointer in the
    // middle of a press.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        ensureCellVisible(index);
}

void ButtonMatrix::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // The release of Space would go to another widget, so the held cell must come up now.
    clearKeyPress();
    updateCell(focusedCell());
}

void ButtonMatrix::updateCell(const ButtonCell* cell)
{
    int row = 0;
    int column = 0;
    if (getRowColumn(cell, &row, &column))
        update(cellFrame(row, column));
}

void ButtonMatrix::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (m_drawsBackground) {
        painter.fillRect(rect(), m_background.isValid() ? m_background : palette().color(QPalette::Window));
    }
    for (int row = 0; row < m_rows; ++row) {
        for (int column = 0; column < m_columns; ++column) {
            const QRect frame = cellFrame(row, column);
            // Cells outside the dirty area are skipped, which keeps the repaint of one cell cheap.
            if (frame.intersects(event->rect()))
                cellAt(row, column)->draw(painter, frame, this);
        }
    }
    // Drawn after all cells, so that no bevel covers the frame.
    const int focused = hasFocus() && m_showFocus && m_columns > 0 ? focusedIndex() : -1;
    if (focused >= 0) {
        // Drawn by the matrix itself: the style's focus rectangle may show only after a Tab and
        // may vanish on the skins' own backgrounds.
        const QRect frame = cellFrame(focused / m_columns, focused % m_columns);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        // The inset of 1 keeps the 2 pixel pen within the cell's frame, the very area updateCell()
        // repaints; a wider frame would leave traces when the focus moves.
        painter.drawRoundedRect(QRectF(frame).adjusted(1, 1, -1, -1), 4, 4);
        painter.restore();
    }
}

void ButtonMatrix::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    ButtonCell* cell = cellAtPoint(event->position().toPoint());
    if (!cell || cell->isTransparent())
        return;
    m_selected = cell;
    m_pressed = cell;
    setFocusedCell(cell);
    cell->setHighlighted(true);
}

void ButtonMatrix::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    // Dragging off the pressed cell releases its look and dragging back presses it again; other
    // cells never light up during the drag.
    m_pressed->setHighlighted(cellAtPoint(event->position().toPoint()) == m_pressed);
}

void ButtonMatrix::mouseReleaseEvent(QMouseEvent* event)
{
    ButtonCell* pressed = m_pressed;
    // Emptied before performClick(), whose receivers may destroy the cell or the matrix.
    m_pressed = nullptr;
    if (!pressed || event->button() != Qt::LeftButton)
        return;
    pressed->setHighlighted(false);
    if (cellAtPoint(event->position().toPoint()) == pressed)
        performClick(pressed);
}

bool ButtonMatrix::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        int row = 0;
        int column = 0;
        ButtonCell* cell = cellAtPoint(help->pos(), &row, &column);
        // A cell's own tooltip comes first; the full title stands in only when there is none and
        // the label is cut.
        QString text = cell && !cell->isTransparent() ? cell->toolTip() : QString();
        // A label cut to fit shows whole in the tooltip.
        if (text.isEmpty() && cell && !cell->isTransparent() && cell->isTitleCut(cellFrame(row, column), this))
            text = cell->title();
        if (!text.isEmpty())
            QToolTip::showText(help->globalPos(), text, this);
        else
            QToolTip::hideText();
        // Handled in both cases, so QWidget does not show a tooltip of the widget on top of the
        // cell's.
        return true;
    }
    return QWidget::event(event);
}

ButtonMatrixScrollView::ButtonMatrixScrollView(QWidget* parent) : QScrollArea(parent)
{
    // A scroll bar only when there is something to scroll; the columns leave room for it anyway
    // (contentViewFrame), so its coming and going never lays the buttons out again.
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    setFrameShape(QFrame::NoFrame);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Tab goes straight to the buttons, which scroll themselves into sight; a stop on the scroll
    // view would show no focus at all.
    setFocusPolicy(Qt::NoFocus);
}

void ButtonMatrixScrollView::setDocumentView(QWidget* view)
{
    // takeWidget() hands the old view back; setWidget() alone would delete it at once.
    // deleteLater() lets a call still running inside the old view finish, and passing the same
    // view again keeps it alive.
    QWidget* old = takeWidget();
    if (view) {
        view->setAutoFillBackground(false);
        setWidget(view);
    }
    if (old && old != view)
        old->deleteLater();
}

QRect ButtonMatrixScrollView::contentViewFrame() const
{
    // The viewport's size as it will be with the scroll bar shown, also before the first layout.
    const int scroller = verticalScrollBar()->sizeHint().width();
    const QMargins margins = contentsMargins();
    // With a width of 300, no margins and a 16 pixel scroll bar, the result is 284 wide whether or
    // not the bar is showing.
    return QRect(margins.left(), margins.top(), qMax(0, width() - margins.left() - margins.right() - scroller),
                 qMax(0, height() - margins.top() - margins.bottom()));
}

void ButtonMatrixScrollView::setBackgroundColor(const QColor& color)
{
    m_background = color;
    // The picture must go, since setDrawsBackground() prefers a texture brush to the colour.
    m_backgroundBrush = QBrush();
    setDrawsBackground(m_drawsBackground);
}

void ButtonMatrixScrollView::setBackgroundBrush(const QBrush& brush)
{
    m_backgroundBrush = brush;
    m_background = brush.color();
    setDrawsBackground(m_drawsBackground);
}

// Also the common last step of both background setters, which pass the current flag to have the
// viewport's palette renewed. Of a brush, only a texture is used as it is; another pattern counts
// by its colour. With neither a texture nor a valid colour, the palette's window brush stays as it
// was.
void ButtonMatrixScrollView::setDrawsBackground(bool draws)
{
    m_drawsBackground = draws;
    QPalette palette = viewport()->palette();
    if (m_backgroundBrush.style() == Qt::TexturePattern)
        palette.setBrush(QPalette::Window, m_backgroundBrush);
    else if (m_background.isValid())
        palette.setColor(QPalette::Window, m_background);
    viewport()->setPalette(palette);
    viewport()->setAutoFillBackground(draws);
    viewport()->update();
}

void ButtonMatrixScrollView::scrollToTop()
{
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}
