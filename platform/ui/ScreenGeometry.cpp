#include "ScreenGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

int rounded(qreal value)
{
    return int(std::lround(value));
}

QRect roundedRect(const QRectF& rect)
{
    return {rounded(rect.x()), rounded(rect.y()), rounded(rect.width()), rounded(rect.height())};
}

// One axis of keptOnScreen: a frame [start, start + length) against an area that went from
// [from, to) to [newFrom, newTo).
int keptStart(int start, int length, int from, int to, int newFrom, int newTo)
{
    const int end = start + length;
    const bool overlaps = end > from && start < to;
    int kept = start;
    if (overlaps && start <= from && end < to)
        kept = start + (newFrom - from);
    else if (overlaps && end >= to && start > from)
        kept = start + (newTo - to);
    // Only a frame reaching past the edge (slid shut there) stays partly outside.
    if (overlaps && (start < from || end > to))
        return kept;
    return std::max(newFrom, std::min(kept, newTo - length));
}

} // namespace

QRectF ScreenGeometry::flipped(const QRectF& rect, qreal spaceHeight)
{
    return {rect.x(), spaceHeight - rect.y() - rect.height(), rect.width(), rect.height()};
}

QPointF ScreenGeometry::flippedOrigin(const QPointF& origin, qreal height, qreal spaceHeight)
{
    return {origin.x(), spaceHeight - origin.y() - height};
}

QRect ScreenGeometry::toQt(const QRectF& bottomLeftRect, const QRect& mainScreen)
{
    const QRectF flippedRect = flipped(bottomLeftRect, mainScreen.height());
    return roundedRect(flippedRect.translated(mainScreen.topLeft()));
}

QRectF ScreenGeometry::fromQt(const QRect& topLeftRect, const QRect& mainScreen)
{
    return flipped(QRectF(topLeftRect.translated(-mainScreen.topLeft())), mainScreen.height());
}

QRect ScreenGeometry::mainScreenGeometry()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

QRectF ScreenGeometry::mainScreenFrame()
{
    return fromQt(mainScreenGeometry(), mainScreenGeometry());
}

QRectF ScreenGeometry::mainScreenVisibleFrame()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? fromQt(screen->availableGeometry(), mainScreenGeometry()) : QRectF();
}

QRectF ScreenGeometry::screenFrame(const QScreen* screen)
{
    return screen ? fromQt(screen->geometry(), mainScreenGeometry()) : QRectF();
}

QRectF ScreenGeometry::screenVisibleFrame(const QScreen* screen)
{
    return screen ? fromQt(screen->availableGeometry(), mainScreenGeometry()) : QRectF();
}

QRectF ScreenGeometry::frame(const QWidget* window)
{
    if (!window)
        return {};
    return fromQt(window->window()->frameGeometry(), mainScreenGeometry());
}

void ScreenGeometry::setFrame(QWidget* window, const QRectF& bottomLeftFrame)
{
    if (!window)
        return;
    window = window->window();
    const QRect target = toQt(bottomLeftFrame, mainScreenGeometry());
    // The decoration's share of the frame, as the window manager draws it now.
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    const QSize decoration(outer.width() - inner.width(), outer.height() - inner.height());
    window->resize((target.size() - decoration).expandedTo(QSize(0, 0)));
    window->move(target.topLeft());
}

void ScreenGeometry::setFrameOrigin(QWidget* window, const QPointF& bottomLeftOrigin)
{
    if (!window)
        return;
    const QRectF current = frame(window);
    setFrame(window, QRectF(bottomLeftOrigin, current.size()));
}

QPoint ScreenGeometry::besideWindow(const QSize& panel, const QRect& windowFrame, const QRect& area)
{
    constexpr int gap = 8;
    QPoint place(windowFrame.right() + 1 + gap, windowFrame.top());
    if (area.isValid() && place.x() + panel.width() > area.right() + 1) {
        const int left = windowFrame.left() - gap - panel.width();
        const int roomRight = area.right() - windowFrame.right();
        const int roomLeft = windowFrame.left() - area.left();
        // Neither side has room: the panel keeps to the side with more, covering least.
        if (left >= area.left() || roomLeft > roomRight)
            place.setX(left);
    }
    if (area.isValid()) {
        // Its top and left edges win on a screen too small for it.
        place.setX(std::max(area.left(), std::min(place.x(), area.right() + 1 - panel.width())));
        place.setY(std::max(area.top(), std::min(place.y(), area.bottom() + 1 - panel.height())));
    }
    return place;
}

void ScreenGeometry::placeBeside(QWidget* panel, const QWidget* window)
{
    if (!panel || !window)
        return;
    const QWidget* top = window->window();
    const QScreen* screen = top->screen() ? top->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    panel->ensurePolished();
    panel->adjustSize();
    // The frame the window manager adds is known once shown; before, the content's size stands in.
    const QSize size = panel->isVisible() ? panel->frameGeometry().size() : panel->size();
    panel->move(besideWindow(size, top->frameGeometry(), area));
}

void ScreenGeometry::showBeside(QWidget* panel, const QWidget* window)
{
    if (panel->isVisible())
        return;
    placeBeside(panel, window);
    panel->show();
    // Again with the frame the window manager has now added.
    placeBeside(panel, window);
}

QPoint ScreenGeometry::keptOnScreen(const QRect& frame, const QRect& before, const QRect& after)
{
    if (!after.isValid())
        return frame.topLeft();
    const QRect old = before.isValid() ? before : after;
    return {keptStart(frame.x(), frame.width(), old.x(), old.x() + old.width(), after.x(), after.x() + after.width()),
            keptStart(frame.y(), frame.height(), old.y(), old.y() + old.height(), after.y(),
                      after.y() + after.height())};
}
