#include "WindowPlacement.h"

#include <QApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <array>
#include <limits>

namespace {

// A resizable window's frame may carry a resize handle that the fixed-size keypad's lacks.
constexpr int handleAllowance = 6;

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

// The largest free rectangle the frames leave in the area, by its surface: room for the next window.
qint64 largestRoom(const QList<QRect>& frames, const QRect& area)
{
    QList<int> xs{area.left(), area.right() + 1};
    QList<int> ys{area.top(), area.bottom() + 1};
    for (const QRect& frame : frames) {
        xs << std::clamp(frame.left(), area.left(), area.right() + 1)
           << std::clamp(frame.right() + 1, area.left(), area.right() + 1);
        ys << std::clamp(frame.top(), area.top(), area.bottom() + 1)
           << std::clamp(frame.bottom() + 1, area.top(), area.bottom() + 1);
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    qint64 largest = 0;
    for (qsizetype left = 0; left < xs.size(); ++left) {
        for (qsizetype right = left + 1; right < xs.size(); ++right) {
            for (qsizetype top = 0; top < ys.size(); ++top) {
                for (qsizetype bottom = top + 1; bottom < ys.size(); ++bottom) {
                    const QRect room(QPoint(xs[left], ys[top]), QPoint(xs[right] - 1, ys[bottom] - 1));
                    const qint64 surface = qint64(room.width()) * room.height();
                    if (surface <= largest)
                        continue;
                    // A taller room from the same top is blocked too once this one is.
                    if (std::any_of(frames.begin(), frames.end(), [&](const QRect& f) { return f.intersects(room); }))
                        break;
                    largest = surface;
                }
            }
        }
    }
    return largest;
}

// Gives a hidden window the size it will take on showing: its layout's minimum applied, or its
// own size hint.
void settleSize(QWidget* window)
{
    window->ensurePolished();
    if (QLayout* layout = window->layout())
        layout->activate();
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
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

    // Covering; then touching the anchor or a taken frame; then leaving the largest room for the
    // next window; then lying along as much of the others and of the area's sides as it can; then
    // nearest the anchor.
    using Cost = std::array<qint64, 6>;
    Cost best{std::numeric_limits<qint64>::max(), 0, 0, 0, 0, 0};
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
            // Only a place that covers nothing has room worth weighing.
            const qint64 room = covered == 0 ? largestRoom(QList<QRect>(frames) << place, area) : 0;
            const Cost cost{covered, nearest, -room, -along, gap(place, anchor),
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
    settleSize(window);
    QSize frame = window->size()
                  + QSize(keypadFrame.width() - keypadInside.width(), keypadFrame.height() - keypadInside.height());
    if (keypadFrame != keypadInside && window->minimumSize() != window->maximumSize())
        frame.rheight() += handleAllowance;
    window->move(freePlace(frame, keypadFrame, taken, area).topLeft());
    window->show();
}
