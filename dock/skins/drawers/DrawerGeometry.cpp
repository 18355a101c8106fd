/*
 * Computes where two kinds of drawer, the horizontal Strip and the vertical Column, are placed,
 * how large they are and how many buttons they hold. The functions keep no state and touch no
 * window: callers pass in current sizes and positions and apply what is returned. Both drawerSize
 * functions first fill the fixed direction, then derive the other from the item count and cut it
 * to the room available. The scrolling and dragging functions return the next position, which the
 * caller feeds into the following call.
 */
#include "DrawerGeometry.h"

#include <QtMath>
#include <algorithm>
#include <cmath>

namespace DrawerGeometry {

namespace {

// Whole number of steps of that size in the length; a step of no size counts once.
int wholeSteps(double length, double step)
{
    // Written as a negation so that a NaN step is caught too.
    if (!(step > 0))
        return 1;
    const double steps = std::floor(length / step);
    if (!std::isfinite(steps))
        return 1;
    // Clamping first keeps the conversion to int in range. The result can be negative, as length
    // -10 with step 40 gives -1, so callers raise it to at least 1.
    return int(std::clamp(steps, -1e6, 1e6));
}

int ceilDiv(int count, int by)
{
    // Rounds up: 7 items by 3 give 2 full groups and one more, 3. Zero items give 0.
    return by <= 0 ? count : count / by + (count % by ? 1 : 0);
}

} // namespace

namespace Strip {

double width(std::optional<double> stored)
{
    // A stored width must be greater than the minimum; one equal to it is replaced by the default.
    return stored && *stored > kMinStoredWidth ? *stored : kDefaultWidth;
}

QSizeF minimumSize(int tabs)
{
    // The floor of 260 is reached exactly at 6 tabs (6 * 35 + 50); a seventh makes it 295.
    return QSizeF(std::max(260.0, tabs * 35.0 + 50), kHeight);
}

DrawerFit drawerSize(const QSizeF& button, const QSizeF& spacing, int itemCount, double windowWidth,
                     double windowY, double windowHeight, double screenHeight, bool openUp)
{
    // For example, 40 by 40 buttons with spacing 10 and a window width of 418 leave 400 - 35 =
    // 365, which holds 7 columns of pitch 50. Then 16 items need 3 rows, the size is 385 by 178
    // and the offset is (400 - 385) / 2 + 5 = 12.5.
    const double bw = button.width(), bh = button.height();
    const double sw = spacing.width(), sh = spacing.height();
    DrawerFit fit;
    // A strip narrower than one column still shows one.
    fit.columns = std::max(1, wholeSteps((windowWidth - 18) - (sw + 25), bw + sw));
    fit.rows = std::max(1, ceilDiv(std::max(0, itemCount), fit.columns));
    const double rowPitch = bh + sh;
    const double width = fit.columns * (bw + sw) + sw + 25;
    double height = fit.rows * rowPitch + sh + 18;
    fit.offset = std::max(0.0, ((windowWidth - 18) - width) / 2 + 5);
    // Y grows upwards here: opening up uses what lies above the window's top, opening down what
    // lies below windowY, with 10 points left free.
    const double room = openUp ? screenHeight - (windowY + windowHeight + 10) : windowY - 10;
    if (height > room) {
        // Columns stay and rows are dropped: in the example a room of 130 gives 102 / 50, so 2
        // rows and a height of 128. One row is kept even where it does not fit.
        const int rows = wholeSteps(room - sh - 18, rowPitch);
        fit.rows = std::max(1, rows);
        height = fit.rows * rowPitch + sh + 18;
    }
    fit.size = QSizeF(width, height);
    return fit;
}

Boxes layout(bool left, double W)
{
    Boxes boxes;
    boxes.left = left;
    // The fixed parts are subtracted and a very narrow strip gets 0, never a negative width. On
    // the left with W = 300 the button box runs from 87 to 270, exactly where openBox begins.
    boxes.buttonBoxWidth = std::max(0.0, W - 117);
    boxes.matrixBoxWidth = std::max(0.0, W - 176);
    if (left) {
        boxes.closeBox = {3, 3};
        boxes.controlBox = {22, 4};
        boxes.buttonBox = {87, 6};
        boxes.openBox = {W - 30, 1};
    } else {
        boxes.closeBox = {W - 12, 3};
        boxes.controlBox = {W - 88, 4};
        boxes.buttonBox = {34, 6};
        boxes.openBox = {0, 1};
    }
    return boxes;
}

bool canScrollLeft(double matrixX)
{
    // The row starts at 0 and moves to negative x as it is scrolled.
    return matrixX < 0;
}

// What of the row lies past the box's right edge. Whole points only: the row sits on pixels.
static double hiddenRight(double matrixX, double matrixWidth, double boxWidth)
{
    // A row 400 wide at -50 in a box of 320 has 30 hidden. The result is negative when the row
    // ends before the box does.
    return std::floor(matrixX + matrixWidth - boxWidth);
}

bool canScrollRight(double matrixX, double matrixWidth, double boxWidth, double pitch)
{
    // Any part of the last button out of view is reason enough: waiting for a whole pitch
    // left the last button a sliver that could never be brought in.
    return pitch > 0 && hiddenRight(matrixX, matrixWidth, boxWidth) > 0;
}

double scrolledLeft(double matrixX, double pitch)
{
    // The last step is cut short: from -30 with a pitch of 50 the row stops at 0, not at 20.
    return canScrollLeft(matrixX) ? std::min(0.0, matrixX + pitch) : matrixX;
}

double scrolledRight(double matrixX, double matrixWidth, double boxWidth, double pitch)
{
    if (!canScrollRight(matrixX, matrixWidth, boxWidth, pitch))
        return matrixX;
    // The last step stops with the last button at the box's right edge.
    return matrixX - std::min(pitch, hiddenRight(matrixX, matrixWidth, boxWidth));
}

Slide openClose(bool rightEdge, bool open, double S, double W)
{
    // The argument is the present state and the result the opposite one. With S = 1000 and W = 300
    // on the right edge, a shut strip opens to x = 700, and an open one slides out until only
    // kHandle remains.
    if (rightEdge)
        return open ? Slide{S - kHandle, false} : Slide{S - W, true};
    return open ? Slide{kHandle - W, false} : Slide{0, true};
}

ResizeDrag resizeDrag(const QRectF& frame, const QPointF& start, const QPointF& pointer, double screenWidth,
                      double screenHeight, double minimumWidth)
{
    // Each call changes the width by at most one step and moves start by the same amount. A
    // pointer two and a half steps to the right of start thus grows a left strip twice over two
    // calls, then rests, provided the caller passes the returned frame and start back in.
    ResizeDrag drag;
    drag.frame = frame;
    drag.start = start;
    const double x = frame.x();
    const double W = frame.width();
    // An exact test works because openClose puts an open left strip at precisely 0.
    if (x == 0) {
        drag.left = true;
        if (pointer.x() > start.x() + kResizeStep) {
            drag.action = ResizeDrag::Action::Grow;
            drag.frame.setWidth(W + kResizeStep);
            drag.start.rx() += kResizeStep;
        } else if (pointer.x() < start.x() - kResizeStep && W - kResizeStep > minimumWidth) {
            drag.action = ResizeDrag::Action::Shrink;
            drag.frame.setWidth(W - kResizeStep);
            drag.start.rx() -= kResizeStep;
        }
    } else if (x > 0 && x < screenWidth - 31) {
        // The right edge stays where it is.
        if (pointer.x() < start.x() - kResizeStep) {
            drag.action = ResizeDrag::Action::Grow;
            drag.frame = QRectF(x - kResizeStep, frame.y(), W + kResizeStep, frame.height());
            drag.start.rx() -= kResizeStep;
        } else if (pointer.x() > start.x() + kResizeStep && W - kResizeStep > minimumWidth) {
            drag.action = ResizeDrag::Action::Shrink;
            drag.frame = QRectF(x + kResizeStep, frame.y(), W - kResizeStep, frame.height());
            drag.start.rx() += kResizeStep;
        }
    } else if (pointer.y() < screenHeight - 50) {
        // A shut strip only slides along its edge.
        drag.action = ResizeDrag::Action::Move;
        // Moving start to the pointer afterwards makes the next call add only the new movement.
        drag.frame.moveTop(frame.y() + (pointer.y() - start.y()));
        drag.start.setY(pointer.y());
    }
    return drag;
}

} // namespace Strip

namespace Column {

Location locationFromString(const QString& text)
{
    // The match is exact, including case; unknown or empty text falls through to Right.
    if (text == QLatin1String("Left"))
        return Location::Left;
    if (text == QLatin1String("FloatRight"))
        return Location::FloatRight;
    if (text == QLatin1String("FloatLeft"))
        return Location::FloatLeft;
    return Location::Right;
}

QString toString(Location location)
{
    // The strings must stay the same as those locationFromString reads, or a saved location would
    // come back as Right.
    switch (location) {
    case Location::Right: return QStringLiteral("Right");
    case Location::Left: return QStringLiteral("Left");
    case Location::FloatRight: return QStringLiteral("FloatRight");
    case Location::FloatLeft: return QStringLiteral("FloatLeft");
    }
    return QStringLiteral("Right");
}

bool isFloating(Location location)
{
    return location == Location::FloatRight || location == Location::FloatLeft;
}

QSizeF windowSize(int tabs)
{
    return QSizeF(kWidth, std::max(260.0, tabs * 35.0 + 50));
}

DrawerFit drawerSize(const QSizeF& button, const QSizeF& spacing, int itemCount, Location location,
                     double S, double X, double H)
{
    // Rows come first here. With 40 by 40 buttons, spacing 10 and H = 400, 390 / 50 gives 7 rows,
    // so 20 items need 3 columns and the size is 195 by 360.
    const double bw = button.width(), bh = button.height();
    const double sw = spacing.width(), sh = spacing.height();
    const double pitch = bw + sw;
    DrawerFit fit;
    // A drawer lower than one row of buttons still holds one.
    fit.rows = std::max(1, wholeSteps(H - sh, bh + sh));
    fit.columns = ceilDiv(std::max(0, itemCount), fit.rows);
    const double height = fit.rows * (bh + sh) + sh;
    double width = fit.columns > 0 ? fit.columns * pitch + sw + 35 : pitch + sw + 35;
    fit.columns = std::max(1, fit.columns);
    // A drawer takes at most half of S; a floating one is further limited by the space on its own
    // side.
    double room = S / 2;
    if (location == Location::FloatRight)
        room = std::min(S - (X + 95), S / 2);
    else if (location == Location::FloatLeft)
        room = std::min(X, S / 2);
    // Too little space for a single column is raised so that one is still shown. With S = 1000 and
    // X = 850, a FloatRight room of 55 becomes 85, and the example above shrinks to one column, 95
    // wide.
    if (isFloating(location) && room < bw + 2 * sw + 35)
        room = pitch + 35;
    if (width > room) {
        const int columns = wholeSteps(room - sw - 35, pitch);
        fit.columns = std::max(1, columns);
        width = columns > 0 ? columns * pitch + sw + 35 : pitch + sw + 35;
    }
    fit.size = QSizeF(width, height);
    return fit;
}

Snap afterMove(double windowX, double S, Location stored)
{
    Snap snap;
    // With S = 1000, x = 50 snaps to the left edge and 864 to the right one, while 51 to 863
    // floats. A floating window gets no new x here. Only a stored FloatLeft stays so; a column
    // pulled off either edge becomes FloatRight.
    if (windowX < 51) {
        snap.x = 0;
        snap.location = Location::Left;
        snap.drawerOnRight = false;
    } else if (windowX > S - 137) {
        snap.x = S - kWidth;
        snap.location = Location::Right;
        snap.drawerOnRight = true;
    } else if (stored == Location::FloatLeft) {
        snap.location = Location::FloatLeft;
        snap.drawerOnRight = false;
    } else {
        snap.location = Location::FloatRight;
        snap.drawerOnRight = true;
    }
    return snap;
}

std::optional<double> afterScreenChange(Location location, double S)
{
    // An edge column must follow its edge, so S = 1280 gives 1194 on the right; a floating one has
    // no edge to follow and gets no value.
    switch (location) {
    case Location::Right: return S - 86;
    case Location::Left: return 0.0;
    default: return std::nullopt;
    }
}

} // namespace Column

} // namespace DrawerGeometry
