#include "WindowPlacement.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <array>
#include <limits>

namespace {

// Covering the anchor costs more than covering a drawer or another window of the same size.
constexpr qint64 anchorWeight = 8;

qint64 overlap(const QRect& a, const QRect& b)
{
    const QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : qint64(both.width()) * both.height();
}

// The empty space between two frames, across and along; 0 when they touch or overlap.
int gap(const QRect& a, const QRect& b)
{
    const int across = std::max({0, b.left() - a.right() - 1, a.left() - b.right() - 1});
    const int along = std::max({0, b.top() - a.bottom() - 1, a.top() - b.bottom() - 1});
    return across + along;
}

// How long a stretch of the frame's sides lies against the other frame's outside.
qint64 contactOutside(const QRect& frame, const QRect& other)
{
    const auto common = [](int a1, int a2, int b1, int b2) { return std::max(0, std::min(a2, b2) - std::max(a1, b1) + 1); };
    const int rows = common(frame.top(), frame.bottom(), other.top(), other.bottom());
    const int columns = common(frame.left(), frame.right(), other.left(), other.right());
    qint64 length = 0;
    if (frame.left() == other.right() + 1 || frame.right() + 1 == other.left())
        length += rows;
    if (frame.top() == other.bottom() + 1 || frame.bottom() + 1 == other.top())
        length += columns;
    return length;
}

// How long a stretch of the frame's sides lies against the area's sides, from within.
qint64 contactInside(const QRect& frame, const QRect& area)
{
    return (frame.left() == area.left()) * frame.height() + (frame.right() == area.right()) * frame.height()
           + (frame.top() == area.top()) * frame.width() + (frame.bottom() == area.bottom()) * frame.width();
}

// Positions along one axis where a frame of that extent starts: the area's ends and each side of
// every frame already there.
QList<int> starts(int extent, int areaStart, int areaEnd, const QList<QPair<int, int>>& sides)
{
    QList<int> found{areaStart, areaEnd + 1 - extent};
    for (const auto& [first, last] : sides)
        found << last + 1 << first - extent << first << last + 1 - extent;
    QList<int> inside;
    for (int start : std::as_const(found)) {
        if (start >= areaStart && start + extent - 1 <= areaEnd && !inside.contains(start))
            inside << start;
    }
    // A frame longer than the area keeps its start in it.
    if (inside.isEmpty())
        inside << areaStart;
    return inside;
}

QList<QWidget*> shownWindows(const QWidget* except)
{
    QList<QWidget*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = widget->windowType();
        if (widget != except && widget->isVisible() && type != Qt::Popup && type != Qt::ToolTip
            && type != Qt::Desktop)
            shown << widget;
    }
    return shown;
}

} // namespace

QRect WindowPlacement::freePlace(const QSize& frame, const QRect& anchor, const QList<QRect>& taken, const QRect& area)
{
    if (area.isEmpty())
        return QRect(anchor.right() + 1, anchor.top(), frame.width(), frame.height());
    QList<QRect> frames{anchor};
    frames << taken;
    QList<QPair<int, int>> columns;
    QList<QPair<int, int>> rows;
    for (const QRect& other : std::as_const(frames)) {
        columns << qMakePair(other.left(), other.right());
        rows << qMakePair(other.top(), other.bottom());
    }
    const QList<int> xs = starts(frame.width(), area.left(), area.right(), columns);
    const QList<int> ys = starts(frame.height(), area.top(), area.bottom(), rows);

    // Covering; then touching the anchor or a taken frame; then lying along as much of them and of
    // the area's sides as it can, which keeps the room left in one piece; then nearest the anchor.
    using Cost = std::array<qint64, 5>;
    Cost best{std::numeric_limits<qint64>::max(), 0, 0, 0, 0};
    QRect chosen;
    for (int y : ys) {
        for (int x : xs) {
            const QRect place(QPoint(x, y), frame);
            qint64 covered = anchorWeight * overlap(place, anchor);
            int nearest = std::numeric_limits<int>::max();
            qint64 along = contactInside(place, area);
            for (const QRect& other : std::as_const(frames)) {
                nearest = std::min(nearest, gap(place, other));
                along += contactOutside(place, other);
            }
            for (const QRect& other : taken)
                covered += overlap(place, other);
            const Cost cost{covered, nearest, -along, gap(place, anchor),
                            qint64(std::abs(x - anchor.left())) + std::abs(y - anchor.top())};
            if (cost < best) {
                best = cost;
                chosen = place;
            }
        }
    }
    return chosen;
}

void WindowPlacement::showBeside(QWidget* window, const QWidget* anchor)
{
    if (window->isVisible())
        return;
    const QWidget* keypad = anchor->window();
    const QScreen* screen = keypad->screen() ? keypad->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    QList<QRect> taken;
    for (const QWidget* other : shownWindows(window)) {
        if (other != keypad)
            taken << other->frameGeometry();
    }
    // The window manager adds its frame once the window shows; the keypad's own frame tells how
    // much that will be.
    const QRect keypadFrame = keypad->frameGeometry();
    const QRect keypadInside = keypad->geometry();
    window->ensurePolished();
    // The size it would take on showing.
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    const QSize frame = window->size()
                        + QSize(keypadFrame.width() - keypadInside.width(), keypadFrame.height() - keypadInside.height());
    window->move(freePlace(frame, keypadFrame, taken, area).topLeft());
    window->show();
}
