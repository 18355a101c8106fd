#include "ScreenGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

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
