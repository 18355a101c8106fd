#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>

class QScreen;
class QWidget;

// The one adapter between the old platform's screen geometry (origin at the bottom left of the
// main screen, y growing upwards) and Qt's (origin at the top left, y growing downwards). Products
// keep their arithmetic in the bottom-left form and cross over only here.
class ScreenGeometry
{
public:
    // A rectangle turned over inside a space of the given height: the same rectangle counted from
    // the other horizontal edge. Used both ways, for screens and for views inside a superview.
    static QRectF flipped(const QRectF& rect, qreal spaceHeight);
    static QPointF flippedOrigin(const QPointF& origin, qreal height, qreal spaceHeight);

    // Between the two forms, about the main screen's full frame (its top left in Qt).
    static QRect toQt(const QRectF& bottomLeftRect, const QRect& mainScreen);
    static QRectF fromQt(const QRect& topLeftRect, const QRect& mainScreen);

    // The main screen in the bottom-left form: its frame, and the part that the desktop's bars
    // leave free.
    static QRectF mainScreenFrame();
    static QRectF mainScreenVisibleFrame();
    // The same for any screen, still counted from the main screen's bottom left.
    static QRectF screenFrame(const QScreen* screen);
    static QRectF screenVisibleFrame(const QScreen* screen);

    // A window's frame on screen in Qt's form, its decoration included. While a window manager is
    // still framing a window, Qt reads a frame smaller than the window itself, for a moment or
    // until the frame next changes: the window's own geometry holds then.
    static QRect outerFrame(const QWidget* window);

    // A top-level window's frame (its decoration included) in the bottom-left form, and setting
    // it: the frame's origin moves there and the frame takes the size, the content taking what
    // the decoration leaves.
    static QRectF frame(const QWidget* window);
    static void setFrame(QWidget* window, const QRectF& bottomLeftFrame);
    static void setFrameOrigin(QWidget* window, const QPointF& bottomLeftOrigin);

    // Where a panel of that frame size goes beside a window's frame (Qt's coordinates): to its
    // right, else to its left, else over it, always wholly inside the area (the screen's part
    // left free by the desktop's bars) when it fits there. Over it, it leaves the part to keep
    // (the buttons of the sheet it serves) uncovered where the area has room: below that part,
    // else above it, else beside it.
    static QPoint besideWindow(const QSize& panel, const QRect& windowFrame, const QRect& area,
                               const QRect& keep = QRect());
    // The same with the panel made smaller, down to its least size, where it fits whole nowhere
    // that leaves the part to keep uncovered: beside the window where it fits there so, else in
    // the largest room beside that part.
    static QRect panelFrame(const QSize& panel, const QSize& least, const QRect& windowFrame, const QRect& area,
                            const QRect& keep);
    // Shows a hidden panel beside a window (the sheet or window it serves, not over it; a sheet
    // counts with the window it hangs on, which moves aside for the sheet's time where only that
    // makes room), inside its screen's free area and off the sheet's buttons; a panel already
    // showing stays where the user left it.
    static void showBeside(QWidget* panel, const QWidget* window);

    // Where a window's frame goes when its screen's free area changed from before to after (Qt's
    // coordinates): a frame against or beyond an edge of the old area (an edge panel, open or slid
    // shut) keeps its place against that edge; any other frame is moved wholly inside the new
    // area, its top and left edges winning where it is larger.
    static QPoint keptOnScreen(const QRect& frame, const QRect& before, const QRect& after);

private:
    static void placeBeside(QWidget* panel, const QWidget* window);
    static QRect mainScreenGeometry();
};
