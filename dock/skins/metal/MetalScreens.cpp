/*
 * Turns Qt screens into the frames and menu bar heights that the placement arithmetic takes, with
 * each lookup ending in screenOf.
 */
#include "MetalScreens.h"

#include "ScreenGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace MetalScreens {

MetalPlacement::Screen screenOf(const QScreen* screen)
{
    MetalPlacement::Screen result;
    result.frame = ScreenGeometry::screenFrame(screen);
    const QRectF visible = ScreenGeometry::screenVisibleFrame(screen);
    // In the bottom-left form y plus height is a top edge: tops of 1080 and 1055 give a band of
    // 25.
    result.menuBar = qMax<qreal>(0, (result.frame.y() + result.frame.height()) - (visible.y() + visible.height()));
    return result;
}

MetalPlacement::Screen screenOfWindow(const QWidget* window)
{
    const QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screenOf(screen);
}

QList<MetalPlacement::Screen> all()
{
    QList<MetalPlacement::Screen> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens << screenOf(screen);
    return screens;
}

} // namespace MetalScreens
