/*
 * Shows the text of a TapeManager as a scrolling view that can be selected and copied but not
 * typed into. The text stays in the tape; the view keeps m_starts, the sorted positions where
 * lines begin, and uses it to turn positions into lines and pixels and back. Changes arrive
 * through takeChange, or takeAll for a whole new text; both update m_starts, mark lines dirty and
 * queue follow, which sets the scroll bars, scrolls to the cursor and repaints. Keys and mouse end
 * in setSelection, which also tells the tape. A line longer than kShownLine is drawn cut with an
 * ellipsis, and the cursor passes its hidden part in one step.
 */
#include "TapeTextView.h"

#include "TapeManager.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionSlider>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <functional>

namespace {

constexpr int kMargin = 4;

// The point counts as part of a word, so a double click or a word move takes 12.50 as a whole.
bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.');
}

// A scroll bar that is painted again only when it looks different: on a long tape one more line
// moves the slider by less than a pixel.
class TapeScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    // The base class would repaint at each of these changes. Here they only queue a check, and the
    // bar repaints if its look differs from the one last painted.
    void sliderChange(SliderChange change) override
    {
        if (change != SliderValueChange && change != SliderRangeChange && change != SliderStepsChange) {
            QScrollBar::sliderChange(change);
            return;
        }
        // Range and value change one after the other; only where they end up counts.
        if (std::exchange(m_checkQueued, true))
            return;
        // The flag is cleared first, so a change that comes later queues a new check. The call is
        // tied to this object and is dropped if the bar is destroyed before it runs.
        QMetaObject::invokeMethod(this, [this] {
            m_checkQueued = false;
            if (look() != m_painted)
                update();
        }, Qt::QueuedConnection);
    }
    // Remembers what is on the screen, whatever caused the paint, as the base for the next
    // comparison.
    void paintEvent(QPaintEvent* event) override
    {
        m_painted = look();
        QScrollBar::paintEvent(event);
    }

private:
    // The ends are compared apart from the slider, since a style may draw an arrow differently
    // there although the slider moved by less than a pixel.
    struct Look {
        QRect slider;
        bool atMinimum = false;
        bool atMaximum = false;
        bool operator==(const Look&) const = default;
    };
    Look look() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
                value() == minimum(), value() == maximum()};
    }

    // A rectangle no real slider has, so a check made before the first paint asks for one.
    Look m_painted{QRect(-1, -1, 0, 0)};
    bool m_checkQueued = false;
};

} // namespace

TapeTextView::TapeTextView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setVerticalScrollBar(new TapeScrollBar(Qt::Vertical, this));
    setHorizontalScrollBar(new TapeScrollBar(Qt::Horizontal, this));
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(1);
}

TapeTextView::~TapeTextView() = default;

// The view doesn't own the tape; nullptr leaves it empty.
void TapeTextView::setTape(TapeManager* tape)
{
    // This also removes the handler for the old tape's destruction, which would otherwise clear
    // m_tape while it already points to the new one.
    if (m_tape)
        disconnect(m_tape, nullptr, this, nullptr);
    m_tape = tape;
    if (m_tape) {
        connect(m_tape, &TapeManager::changed, this, &TapeTextView::takeChange);
        connect(m_tape, &TapeManager::reset, this, &TapeTextView::takeAll);
        // When destroyed is emitted the TapeManager part of the object is already gone, so the
        // pointer must be cleared before takeAll could read the text through it.
        connect(m_tape, &QObject::destroyed, this, [this] {
            m_tape = nullptr;
            takeAll();
        });
    }
    takeAll();
}

qsizetype TapeTextView::lineOf(qsizetype position) const
{
    const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), position);
    return std::max<qsizetype>(0, (after - m_starts.begin()) - 1);
}

// The end is the position of the line's "\r", not the one after it; the last line has none and
// ends with the text. In "12\r34" the ends are 2 and 5.
qsizetype TapeTextView::lineEnd(qsizetype line) const
{
    if (std::size_t(line) + 1 < m_starts.size())
        return m_starts[std::size_t(line) + 1] - 1;
    return m_tape ? m_tape->text().size() : 0;
}

// A cut line comes back one character longer than kShownLine because of the ellipsis;
// positionOnLine recognises a hit on the ellipsis by that extra character.
QString TapeTextView::shownLine(qsizetype line) const
{
    if (!m_tape || line < 0 || line >= lineCount())
        return {};
    const qsizetype start = lineStart(line);
    const qsizetype length = lineEnd(line) - start;
    if (length > kShownLine)
        return m_tape->text().mid(start, kShownLine) + QChar(0x2026);
    return m_tape->text().mid(start, length);
}

QString TapeTextView::shownText() const
{
    QString all;
    for (qsizetype line = 0; line < lineCount(); ++line) {
        if (line > 0)
            all += QLatin1Char('\r');
        all += shownLine(line);
    }
    return all;
}

// Takes the tape's own text, so the hidden part of a cut line is copied in full. Line ends become
// "\n" for other programs.
QString TapeTextView::selectedText() const
{
    if (!m_tape || !hasSelection())
        return {};
    const qsizetype from = std::min(m_cursor, m_anchor);
    QString text = m_tape->text().mid(from, std::max(m_cursor, m_anchor) - from);
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// The anchor may lie after the position: the anchor is the end that stays put when the selection
// is extended. Both are brought into the text first, and a call that changes nothing sends no
// signal.
void TapeTextView::setSelection(qsizetype anchor, qsizetype position)
{
    const qsizetype size = m_tape ? m_tape->text().size() : 0;
    anchor = std::clamp<qsizetype>(anchor, 0, size);
    position = std::clamp<qsizetype>(position, 0, size);
    if (anchor == m_anchor && position == m_cursor)
        return;
    m_anchor = anchor;
    m_cursor = position;
    if (m_tape)
        m_tape->setSelection(anchor, position);
    viewport()->update();
    emit selectionChanged();
}

// Never 0, because other methods divide by it.
int TapeTextView::lineHeight() const
{
    return std::max(1, fontMetrics().lineSpacing());
}

qsizetype TapeTextView::firstVisibleLine() const
{
    return verticalScrollBar()->value();
}

// Counts whole lines only, and at least one in a very low view. With a height of 100, a margin of
// 4 and lines of 15 pixels it gives 6.
int TapeTextView::visibleLineCount() const
{
    return std::max(1, (viewport()->height() - kMargin) / lineHeight());
}

QRect TapeTextView::lineRect(qsizetype line) const
{
    return {0, kMargin + int(line - firstVisibleLine()) * lineHeight(), viewport()->width(), lineHeight()};
}

// Measured from the line's own left edge, without margin or scrolling. A position in the hidden
// part of a cut line lies after the ellipsis.
int TapeTextView::xOf(qsizetype line, qsizetype position) const
{
    const qsizetype column = position - lineStart(line);
    if (column <= 0 || !m_tape)
        return 0;
    if (column > kShownLine)
        return fontMetrics().horizontalAdvance(shownLine(line));
    return fontMetrics().horizontalAdvance(m_tape->text().mid(lineStart(line), column));
}

// The reverse of xOf, with x counted in the same way. It searches by halves, so a long line needs
// only a few measurements.
qsizetype TapeTextView::positionOnLine(qsizetype line, int x) const
{
    const QString shown = shownLine(line);
    const QFontMetrics metrics = fontMetrics();
    // The last column whose left edge is at x or before it, then the nearer of its two edges.
    qsizetype low = 0;
    qsizetype high = shown.size();
    while (low < high) {
        // Rounded up so that the search always advances: with low 0 and high 1, rounding down
        // would give 0 and low would never move.
        const qsizetype middle = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(shown.left(middle)) <= x)
            low = middle;
        else
            high = middle - 1;
    }
    // With edges at 0 and 10, an x of 7 goes to the right one and an x of 5 stays at the left.
    if (low < shown.size()) {
        const int left = metrics.horizontalAdvance(shown.left(low));
        const int right = metrics.horizontalAdvance(shown.left(low + 1));
        if (x - left > right - x)
            ++low;
    }
    // On the ellipsis of a line shown cut, or after it: the line's end.
    if (low > kShownLine)
        return lineEnd(line);
    return lineStart(line) + low;
}

qsizetype TapeTextView::positionAt(const QPoint& point) const
{
    if (!m_tape)
        return 0;
    const int y = point.y() - kMargin;
    // Division rounds toward zero, so rows above the top are worked out separately: with lines of
    // 15 pixels, y from -1 to -15 is row -1 and -16 is row -2. Dragging above the view thus
    // reaches the lines out of sight.
    const qsizetype row = y < 0 ? -1 - (-y - 1) / lineHeight() : y / lineHeight();
    // A point above or below the text goes to the first or last line.
    const qsizetype line = std::clamp<qsizetype>(firstVisibleLine() + row, 0, lineCount() - 1);
    return positionOnLine(line, point.x() - kMargin + horizontalScrollBar()->value());
}

QRect TapeTextView::cursorRect() const
{
    const qsizetype line = lineOf(m_cursor);
    const QRect row = lineRect(line);
    return {kMargin - horizontalScrollBar()->value() + xOf(line, m_cursor), row.top(), 1, row.height()};
}

// The tape already holds the new text when this runs, while m_starts still describes the old one.
// Correcting only the affected starts spares a search through the whole tape at each added line.
void TapeTextView::takeChange(qsizetype position, qsizetype removed, const QString& added)
{
    // Line starts inside the replaced text go; later ones move; the added text brings its own.
    auto first = std::upper_bound(m_starts.begin(), m_starts.end(), position);
    // A line start belongs to the "\r" just before it, so those to drop lie after position, up to
    // and including position + removed. Replacing the three characters from position 1 of "12\r34"
    // by "5" drops the start at 3 and leaves "154" as one line.
    auto last = std::upper_bound(first, m_starts.end(), position + removed);
    const bool linesWent = first != last;
    const qsizetype delta = added.size() - removed;
    // The iterator now points at the first later start, which is where the shifting begins and
    // where the new starts belong; inserting them there keeps m_starts sorted.
    first = m_starts.erase(first, last);
    for (auto later = first; later != m_starts.end() && delta != 0; ++later)
        *later += delta;
    std::vector<qsizetype> brought;
    // A "\r" at index 1 of text added at position 5 starts a line at 5 + 1 + 1 = 7.
    for (qsizetype at = added.indexOf(QLatin1Char('\r')); at >= 0; at = added.indexOf(QLatin1Char('\r'), at + 1))
        brought.push_back(position + at + 1);
    if (!brought.empty())
        m_starts.insert(first, brought.begin(), brought.end());

    // Only the touched lines are measured, and a line already cut beyond the change not again.
    const qsizetype firstLine = lineOf(position);
    const qsizetype lastLine = lineOf(position + added.size());
    for (qsizetype line = firstLine; line <= lastLine && m_measured; ++line)
        if (line > firstLine || position - lineStart(line) <= kShownLine)
            measureLine(line);

    // Repainted at the next turn, after any scrolling: the changed lines (and all below them when
    // lines came or went) and the insertion point's old and new lines.
    const qsizetype oldCursorLine = std::min(lineOf(m_cursor), lineCount() - 1);
    const bool linesMoved = !brought.empty() || linesWent;
    markDirty(std::min(firstLine, oldCursorLine), linesMoved ? kToTheEnd : std::max(lastLine, oldCursorLine));
    // A change drops the selection and leaves the cursor after the added text. The cursor's old
    // line was marked above, before this overwrites it.
    m_anchor = m_cursor = position + added.size();
    markDirty(lineOf(m_cursor), lineOf(m_cursor));
    m_scrollToCursor = true;
    scheduleFollow();
    emit selectionChanged();
}

void TapeTextView::markDirty(qsizetype from, qsizetype to)
{
    if (m_dirtyFrom < 0) {
        m_dirtyFrom = from;
        m_dirtyTo = to;
    } else {
        m_dirtyFrom = std::min(m_dirtyFrom, from);
        m_dirtyTo = std::max(m_dirtyTo, to);
    }
}

void TapeTextView::takeAll()
{
    m_starts.assign(1, 0);
    if (m_tape) {
        const QString& text = m_tape->text();
        for (qsizetype at = text.indexOf(QLatin1Char('\r')); at >= 0; at = text.indexOf(QLatin1Char('\r'), at + 1))
            m_starts.push_back(at + 1);
        m_anchor = m_cursor = m_tape->selectionEnd();
    } else {
        m_anchor = m_cursor = 0;
    }
    // Measured when first needed: a tape view that is never shown measures nothing.
    m_measured = false;
    markDirty(0, kToTheEnd);
    m_scrollToCursor = true;
    scheduleFollow();
    emit selectionChanged();
}

void TapeTextView::measureAll()
{
    m_measured = true;
    m_widest = 0;
    for (qsizetype line = 0; line < lineCount(); ++line)
        measureLine(line);
}

// Only ever raises m_widest. When the widest line goes, its width still counts until measureAll
// begins again from 0.
void TapeTextView::measureLine(qsizetype line)
{
    m_widest = std::max(m_widest, fontMetrics().horizontalAdvance(shownLine(line)));
}

// However many changes come in one turn of the event loop, they lead to a single follow.
void TapeTextView::scheduleFollow()
{
    if (m_followQueued)
        return;
    m_followQueued = true;
    QTimer::singleShot(0, this, &TapeTextView::follow);
}

// Does the work the changes put off. In a hidden view the dirty range and the wish to scroll are
// kept, and showEvent calls this again.
void TapeTextView::follow()
{
    m_followQueued = false;
    // A hidden view catches up when shown.
    if (!isVisible())
        return;
    // The order matters: the bars need their new ranges before they can scroll to a new last line,
    // and the dirty lines turn into pixels only once the scroll position is final.
    updateScrollBars();
    if (std::exchange(m_scrollToCursor, false))
        ensureCursorVisible();
    if (m_dirtyFrom >= 0) {
        const int top = std::max(0, lineRect(m_dirtyFrom).top());
        // QRect's bottom is the last row inside the rectangle, hence the + 1.
        const int bottom = m_dirtyTo == kToTheEnd ? viewport()->height() : lineRect(m_dirtyTo).bottom() + 1;
        // Dirty lines wholly above the view leave nothing to repaint.
        if (bottom > top)
            viewport()->update(0, top, viewport()->width(), bottom - top);
        m_dirtyFrom = m_dirtyTo = -1;
    }
}

// The vertical bar counts lines and the horizontal one pixels. With 100 lines of which 20 fit, the
// vertical value ends at 80, which puts the last line at the bottom.
void TapeTextView::updateScrollBars()
{
    if (!m_measured)
        measureAll();
    const int shown = visibleLineCount();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setPageStep(shown);
    vertical->setRange(0, int(std::max<qsizetype>(0, lineCount() - shown)));
    QScrollBar* horizontal = horizontalScrollBar();
    // Read after the vertical range is set, since that can make the vertical bar appear and narrow
    // the viewport.
    const int width = viewport()->width();
    horizontal->setPageStep(width);
    horizontal->setSingleStep(std::max(1, fontMetrics().averageCharWidth() * 2));
    // Leaves a margin on both sides and one pixel for the cursor at the end of the widest line: a
    // width of 500 in a viewport of 300 gives 500 + 8 + 1 - 300 = 209.
    horizontal->setRange(0, std::max(0, m_widest + 2 * kMargin + 1 - width));
}

void TapeTextView::ensureCursorVisible()
{
    // The text may have changed with follow still waiting; a bar with its old range would cut off
    // the value set below.
    updateScrollBars();
    const qsizetype line = lineOf(m_cursor);
    QScrollBar* vertical = verticalScrollBar();
    if (line < firstVisibleLine())
        vertical->setValue(int(line));
    else if (line >= firstVisibleLine() + visibleLineCount())
        vertical->setValue(int(line - visibleLineCount() + 1));
    QScrollBar* horizontal = horizontalScrollBar();
    const int x = xOf(line, m_cursor);
    const int width = viewport()->width() - 2 * kMargin - 1;
    if (x < horizontal->value())
        horizontal->setValue(x);
    else if (x > horizontal->value() + width)
        horizontal->setValue(x - width);
}

void TapeTextView::copy()
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

void TapeTextView::selectAll()
{
    if (m_tape)
        setSelection(0, m_tape->text().size());
}

// This is the separate clipboard that X11 pastes with the middle button; platforms without it skip
// the copy.
void TapeTextView::copyToSelectionClipboard()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

// Keeping the anchor extends the selection; otherwise both ends meet at the position and nothing
// is selected.
void TapeTextView::moveCursor(qsizetype position, bool keepAnchor)
{
    setSelection(keepAnchor ? m_anchor : position, position);
    ensureCursorVisible();
}

// The result may lie one past the end of the text; the caller limits it. From a line end it goes
// on to the start of the next line.
qsizetype TapeTextView::nextPosition(qsizetype position) const
{
    const qsizetype line = lineOf(position);
    // The hidden part of a line shown cut is passed in one step, as the ellipsis is.
    if (position < lineEnd(line) && position - lineStart(line) >= kShownLine)
        return lineEnd(line);
    return position + 1;
}

qsizetype TapeTextView::previousPosition(qsizetype position) const
{
    const qsizetype line = lineOf(position);
    if (position > lineStart(line) + kShownLine)
        return lineStart(line) + kShownLine;
    // Gives -1 at the start of the text, which the caller raises to 0.
    return position - 1;
}

// Needs a tape. Passes what lies between words, line ends included, then the word itself: in "12 +
// 34" it goes from the end to 5 and from there to 0.
qsizetype TapeTextView::wordLeft(qsizetype position) const
{
    const QString& text = m_tape->text();
    while (position > 0 && !isWordCharacter(text.at(position - 1)))
        --position;
    while (position > 0 && isWordCharacter(text.at(position - 1)))
        --position;
    return position;
}

// Goes to the start of the next word, in "12 + 34" from 0 to 5, but stops at a line end on the
// way.
qsizetype TapeTextView::wordRight(qsizetype position) const
{
    const QString& text = m_tape->text();
    const qsizetype size = text.size();
    while (position < size && isWordCharacter(text.at(position)))
        ++position;
    while (position < size && !isWordCharacter(text.at(position)) && text.at(position) != QLatin1Char('\r'))
        ++position;
    // Only a cursor already standing at the line end passes over it, so the position given must be
    // the cursor's own.
    if (position < size && text.at(position) == QLatin1Char('\r') && position == m_cursor)
        ++position;
    return position;
}

// Gives the word under the position, or the one ending just before it. Elsewhere it is the single
// character there, and at the end of the text an empty range.
std::pair<qsizetype, qsizetype> TapeTextView::wordAt(qsizetype position) const
{
    const QString& text = m_tape->text();
    if (position >= text.size() || !isWordCharacter(text.at(position))) {
        if (position > 0 && isWordCharacter(text.at(position - 1)))
            --position; // just after a word
        else
            return {position, std::min(position + 1, text.size())};
    }
    qsizetype start = position;
    qsizetype end = position;
    while (start > 0 && isWordCharacter(text.at(start - 1)))
        --start;
    while (end < text.size() && isWordCharacter(text.at(end)))
        ++end;
    return {start, end};
}

bool TapeTextView::event(QEvent* event)
{
    // Select All, and Copy of a selection, belong to the view while it has the focus, before any
    // window shortcut; Copy with nothing selected is left to the window (the keypad's display).
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->matches(QKeySequence::Copy) && hasSelection()) || key->matches(QKeySequence::SelectAll)) {
            // Accepting the override makes Qt deliver the key as an ordinary key press, which
            // keyPressEvent then handles.
            key->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void TapeTextView::paintEvent(QPaintEvent* event)
{
    if (!m_tape)
        return;
    QPainter painter(viewport());
    const QFontMetrics metrics = fontMetrics();
    const QPalette& colours = palette();
    const int height = lineHeight();
    const int left = kMargin - horizontalScrollBar()->value();
    // The lines the exposed part covers; the line above the first shows its foot in the top margin.
    const qsizetype top = firstVisibleLine();
    const QRect exposed = event->rect();
    const qsizetype first = std::max<qsizetype>(0, top + (exposed.top() - kMargin) / height - 1);
    const qsizetype last = std::min(lineCount() - 1, top + (exposed.bottom() - kMargin) / height);
    const qsizetype selectionStart = std::min(m_cursor, m_anchor);
    const qsizetype selectionEnd = std::max(m_cursor, m_anchor);
    const qsizetype size = m_tape->text().size();
    for (qsizetype line = first; line <= last; ++line) {
        const int y = kMargin + int(line - top) * height;
        const QString shown = shownLine(line);
        const qsizetype start = lineStart(line);
        const qsizetype end = lineEnd(line);
        QRect selected;
        // Lines that only touch the selection pass this test too, with a width of 0 that is
        // dropped below. An empty line inside the selection still shows, through the width added
        // for its line end.
        if (selectionStart < selectionEnd && selectionStart <= end && selectionEnd >= start) {
            const qsizetype from = std::max(selectionStart, start);
            const qsizetype to = std::min(selectionEnd, end);
            int toX = xOf(line, to);
            // A selected line end shows as a space's width.
            if (selectionEnd > end && end < size)
                toX += metrics.horizontalAdvance(QLatin1Char(' '));
            const int fromX = xOf(line, from);
            if (toX > fromX)
                selected = QRect(left + fromX, y, toX - fromX, height);
        }
        if (!selected.isNull())
            painter.fillRect(selected, colours.brush(QPalette::Highlight));
        painter.setPen(colours.color(QPalette::Text));
        painter.drawText(left, y + metrics.ascent(), shown);
        // The whole line is drawn again in the highlight colour and clipped to the selection, so
        // the letters stand exactly where they do unselected.
        if (!selected.isNull()) {
            painter.save();
            painter.setClipRect(selected);
            painter.setPen(colours.color(QPalette::HighlightedText));
            painter.drawText(left, y + metrics.ascent(), shown);
            painter.restore();
        }
    }
    // The cursor is one pixel wide, shown only with the focus and without a selection.
    if (hasFocus() && !hasSelection())
        painter.fillRect(cursorRect(), colours.color(QPalette::Text));
}

// The view already counts as visible here, so follow does what it left undone while hidden.
void TapeTextView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    follow();
}

void TapeTextView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void TapeTextView::keyPressEvent(QKeyEvent* event)
{
    if (!m_tape) {
        event->ignore();
        return;
    }
    if (event->matches(QKeySequence::Copy) && hasSelection()) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    const qsizetype size = m_tape->text().size();
    const qsizetype line = lineOf(m_cursor);
    const qsizetype selectionStart = std::min(m_cursor, m_anchor);
    const qsizetype selectionEnd = std::max(m_cursor, m_anchor);
    // Keeps the cursor's x on the target line. Where no line is left in that direction, it goes to
    // the start of the first line or the end of the last one.
    const auto verticalMove = [&](qsizetype lines) {
        const qsizetype target = std::clamp<qsizetype>(line + lines, 0, lineCount() - 1);
        if (target == line)
            return lines < 0 ? lineStart(line) : lineEnd(line);
        return positionOnLine(target, xOf(line, m_cursor));
    };
    // The target is a function so that only the matching key works it out; wordRight, for one, may
    // walk through a lot of text.
    struct Move {
        QKeySequence::StandardKey move;
        QKeySequence::StandardKey select;
        std::function<qsizetype()> to;
    };
    const Move moves[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar,
         [&] { return std::min(size, nextPosition(m_cursor)); }},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar,
         [&] { return std::max<qsizetype>(0, previousPosition(m_cursor)); }},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, [&] { return wordRight(m_cursor); }},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, [&] { return wordLeft(m_cursor); }},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, [&] { return verticalMove(1); }},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, [&] { return verticalMove(-1); }},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, [&] { return verticalMove(visibleLineCount()); }},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage,
         [&] { return verticalMove(-visibleLineCount()); }},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, [&] { return lineStart(line); }},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, [&] { return lineEnd(line); }},
        {QKeySequence::MoveToStartOfBlock, QKeySequence::SelectStartOfBlock, [&] { return lineStart(line); }},
        {QKeySequence::MoveToEndOfBlock, QKeySequence::SelectEndOfBlock, [&] { return lineEnd(line); }},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, [] { return qsizetype(0); }},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, [&] { return size; }},
    };
    for (const Move& move : moves) {
        if (event->matches(move.select)) {
            moveCursor(move.to(), true);
            return;
        }
        if (event->matches(move.move)) {
            // Left and right leave a selection at its own edge, as in text fields.
            if (hasSelection() && move.move == QKeySequence::MoveToNextChar)
                moveCursor(selectionEnd, false);
            else if (hasSelection() && move.move == QKeySequence::MoveToPreviousChar)
                moveCursor(selectionStart, false);
            else
                moveCursor(move.to(), false);
            return;
        }
    }
    // Everything else (digits, operators, Return, Escape) is the keypad's.
    event->ignore();
}

void TapeTextView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_tape) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    if (m_doubleClicked.isValid() && m_doubleClicked.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval()
        && (point - m_doubleClickPoint).manhattanLength() < QApplication::startDragDistance()) {
        // A third click: the whole line with its line end.
        m_doubleClicked.invalidate();
        const qsizetype line = lineOf(positionAt(point));
        // Takes in the "\r" too; the last line has none, so the end stays within the text.
        const qsizetype end = std::min(lineEnd(line) + 1, m_tape->text().size());
        setSelection(lineStart(line), end);
        copyToSelectionClipboard();
        return;
    }
    // Set only for a plain press: after a third click, moving the mouse doesn't disturb the
    // selected line.
    m_dragging = true;
    moveCursor(positionAt(point), event->modifiers() & Qt::ShiftModifier);
}

void TapeTextView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || !(event->buttons() & Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    // A point outside the viewport gives a line out of sight, and moveCursor scrolls to it, so
    // dragging past the edge scrolls the tape.
    moveCursor(positionAt(event->position().toPoint()), true);
}

void TapeTextView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_dragging) {
        m_dragging = false;
        // Copied once at the end of the drag and not at every move.
        copyToSelectionClipboard();
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void TapeTextView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_tape) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    const auto [start, end] = wordAt(positionAt(event->position().toPoint()));
    setSelection(start, end);
    copyToSelectionClipboard();
    // Starts the time within which another press nearby counts as the third click.
    m_doubleClicked.start();
    m_doubleClickPoint = event->position().toPoint();
}

void TapeTextView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* copyItem = menu.addAction(tr("&Copy"), this, &TapeTextView::copy);
    copyItem->setShortcut(QKeySequence::Copy);
    copyItem->setEnabled(hasSelection());
    menu.addSeparator();
    QAction* selectAllItem = menu.addAction(tr("Select All"), this, &TapeTextView::selectAll);
    selectAllItem->setShortcut(QKeySequence::SelectAll);
    selectAllItem->setEnabled(m_tape && !m_tape->text().isEmpty());
    menu.exec(event->globalPos());
}

// The cursor is drawn only with the focus, so gaining or losing it needs a repaint.
void TapeTextView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void TapeTextView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void TapeTextView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Every measured width belongs to the old font; clearing the flag makes updateScrollBars
        // measure all lines again.
        m_measured = false;
        updateScrollBars();
        viewport()->update();
    }
}

void TapeTextView::scrollContentsBy(int dx, int dy)
{
    // The vertical bar counts lines; what stays in sight moves rather than being painted again.
    const qint64 pixels = qint64(dy) * lineHeight();
    if (std::abs(pixels) >= viewport()->height() || std::abs(dx) >= viewport()->width())
        viewport()->update();
    else
        viewport()->scroll(dx, int(pixels));
}
