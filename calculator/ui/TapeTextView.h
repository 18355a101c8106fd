#pragma once

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QPoint>
#include <QString>
#include <limits>
#include <vector>

class TapeManager;

// Shows the tape's lines at a fixed line height and paints only the lines in sight, so a line
// added to a long tape costs what it costs on a short one. Lines are not wrapped. The user reads,
// selects (mouse, keyboard, Select All) and copies, and places the insertion point, which the view
// hands to the tape: where the tape adds next. After each change the insertion point follows the
// tape's, and the view scrolls it into sight at its next turn of the event loop.
// Positions are the tape's; a line longer than kShownLine characters shows that much and an
// ellipsis, and a place on the ellipsis or after it is the line's end.
class TapeTextView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr qsizetype kShownLine = 4000;

    explicit TapeTextView(QWidget* parent = nullptr);
    ~TapeTextView() override;

    // The tape shown (not owned); the view takes the tape's text and insertion point.
    void setTape(TapeManager* tape);
    TapeManager* tape() const { return m_tape; }

    qsizetype lineCount() const { return qsizetype(m_starts.size()); }
    // Line `line` as the view shows it (without its line end).
    QString shownLine(qsizetype line) const;
    // Every line as shown, with "\r" line ends as on the tape.
    QString shownText() const;
    // The line holding a tape position, and where a line starts and ends (before its "\r").
    qsizetype lineOf(qsizetype position) const;
    qsizetype lineStart(qsizetype line) const { return m_starts[std::size_t(line)]; }
    qsizetype lineEnd(qsizetype line) const;

    // The insertion point, and the other end of the selection (equal when nothing is selected).
    qsizetype cursorPosition() const { return m_cursor; }
    qsizetype anchorPosition() const { return m_anchor; }
    bool hasSelection() const { return m_cursor != m_anchor; }
    // The selected part of the tape, whole (also where a line shows cut), with "\n" line ends.
    QString selectedText() const;
    // Selects from `anchor` to `position` (clamped to the tape) and hands the selection to the tape.
    void setSelection(qsizetype anchor, qsizetype position);
    void setCursorPosition(qsizetype position) { setSelection(position, position); }

    int lineHeight() const;
    // The first line at the top of the view, and how many lines it shows whole.
    qsizetype firstVisibleLine() const;
    int visibleLineCount() const;
    // A line's band in the viewport.
    QRect lineRect(qsizetype line) const;
    // Where a point of the viewport falls on the tape.
    qsizetype positionAt(const QPoint& point) const;
    // The insertion point's rectangle in the viewport.
    QRect cursorRect() const;

public slots:
    void copy();
    void selectAll();
    void ensureCursorVisible();

signals:
    void selectionChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void takeChange(qsizetype position, qsizetype removed, const QString& added);
    void takeAll();
    // Scrollbars and the insertion point's place, once per turn of the event loop.
    void scheduleFollow();
    // Lines to repaint at the next turn; kToTheEnd stands for all below.
    static constexpr qsizetype kToTheEnd = std::numeric_limits<qsizetype>::max();
    void markDirty(qsizetype from, qsizetype to);
    void follow();
    void updateScrollBars();
    void measureAll();
    void measureLine(qsizetype line);
    // The x of a tape position on its line, from the line's left edge.
    int xOf(qsizetype line, qsizetype position) const;
    qsizetype positionOnLine(qsizetype line, int x) const;
    void moveCursor(qsizetype position, bool keepAnchor);
    // One step right or left; the hidden part of a line shown cut is one step, as its ellipsis.
    qsizetype nextPosition(qsizetype position) const;
    qsizetype previousPosition(qsizetype position) const;
    // The word (letters and digits, or one other character) around a position.
    std::pair<qsizetype, qsizetype> wordAt(qsizetype position) const;
    qsizetype wordLeft(qsizetype position) const;
    qsizetype wordRight(qsizetype position) const;
    void copyToSelectionClipboard();

    TapeManager* m_tape = nullptr;
    std::vector<qsizetype> m_starts{0}; // where each line starts, in tape order
    int m_widest = 0;                   // the widest line's pixels, as far as known
    bool m_measured = false;
    qsizetype m_cursor = 0;
    qsizetype m_anchor = 0;
    bool m_followQueued = false;
    qsizetype m_dirtyFrom = -1;
    qsizetype m_dirtyTo = -1;
    bool m_scrollToCursor = false;
    bool m_dragging = false;
    // A press soon after a double click at the same place selects the line.
    QElapsedTimer m_doubleClicked;
    QPoint m_doubleClickPoint;
};
