#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

// The arithmetic of the two drawer skins, kept in the old platform's bottom-left screen form:
// the mini-dock's strip (a row of tab buttons pinned to a screen edge, its drawer above or below)
// and the drawer skin's column (a column of tab buttons, its drawer to one side). Pure functions,
// shared by both skins. Every division is guarded: no tabs, no items or a zero-sized button
// give one row or column, never a fault.
namespace DrawerGeometry {

// The drawer's content size, its offsets along the window's edge and the grid it holds.
struct DrawerFit
{
    QSizeF size;
    double offset = 0; // leading and trailing alike (mini-dock only)
    int columns = 1;
    int rows = 1;
};

// ---- The mini-dock strip ----
namespace Strip {

constexpr double kHeight = 30;
constexpr double kHandle = 30;      // what stays on screen of a shut strip
constexpr double kResizeStep = 91;
constexpr double kDefaultWidth = 540;
constexpr double kMinStoredWidth = 154; // stored widths up to this count as missing

// The width a stored "windowWidth" gives.
double width(std::optional<double> stored);
// (max(260, tabs x 35 + 50), 30).
QSizeF minimumSize(int tabs);

// The drawer below (or above, openUp) a strip of width W whose frame is (y, height) on a screen
// of that height, for a tab of that many items.
DrawerFit drawerSize(const QSizeF& button, const QSizeF& spacing, int itemCount, double windowWidth,
                     double windowY, double windowHeight, double screenHeight, bool openUp);

// The boxes of the strip for one side, origins in the window (bottom-left form).
struct Boxes
{
    QPointF closeBox;
    QPointF controlBox;
    QPointF buttonBox;
    double buttonBoxWidth = 0;
    double matrixBoxWidth = 0;
    QPointF openBox;
    bool left = false;
};
Boxes layout(bool left, double windowWidth);

// Scrolling the row of tab buttons inside its clip box by one pitch (cell width + gap).
bool canScrollLeft(double matrixX);
bool canScrollRight(double matrixX, double matrixWidth, double boxWidth, double pitch);
double scrolledLeft(double matrixX, double pitch);
double scrolledRight(double matrixX, double matrixWidth, double boxWidth, double pitch);

// Sliding the strip in or out: the new x and whether it is then open.
struct Slide
{
    double x = 0;
    bool open = false;
};
Slide openClose(bool rightEdge, bool open, double screenWidth, double windowWidth);

// One drag event on the resize handle. Frame and pointer in screen coordinates.
struct ResizeDrag
{
    enum class Action { None, Grow, Shrink, Move };
    Action action = Action::None;
    QRectF frame;    // the new frame
    QPointF start;   // the new start point
    bool left = false; // the layout to redo (Grow and Shrink)
};
ResizeDrag resizeDrag(const QRectF& frame, const QPointF& start, const QPointF& pointer, double screenWidth,
                      double screenHeight, double minimumWidth);

} // namespace Strip

// ---- The drawer skin's column ----
namespace Column {

constexpr double kWidth = 85;

enum class Location { Right, Left, FloatRight, FloatLeft };
Location locationFromString(const QString& text); // anything unknown is Right
QString toString(Location location);
bool isFloating(Location location);

// (85, max(260, tabs x 35 + 50)).
QSizeF windowSize(int tabs);

// The drawer beside the column: its height follows the drawer's current content height, its
// width the items, cut to whole columns that fit the room on the screen.
DrawerFit drawerSize(const QSizeF& button, const QSizeF& spacing, int itemCount, Location location,
                     double screenWidth, double windowX, double contentHeight);

// Where a moved column goes: snapped to a screen edge or floating.
struct Snap
{
    std::optional<double> x; // set when the column snaps
    Location location = Location::Right;
    bool drawerOnRight = true;
};
Snap afterMove(double windowX, double screenWidth, Location stored);

// The x of a column after a screen change; nothing for the floating locations.
std::optional<double> afterScreenChange(Location location, double screenWidth);

} // namespace Column

} // namespace DrawerGeometry
