#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <optional>

// The edge panel's arithmetic, in the bottom-left screen form (y grows upwards), free of widgets.
// A screen is its frame in that form and its menu-bar band: the height at its top that the panel
// keeps clear (on Linux the part of the screen the desktop's top bars take).
namespace MetalPlacement {

enum class Location { Unset, Right, Left, Top, Bottom, Float };

// "Right", "Left", "Top", "Bottom", "Float"; anything else is Unset.
Location locationFromString(const QString& text);
QString toString(Location location);
bool isDocked(Location location);

struct Screen {
    QRectF frame;
    qreal menuBar = 21;
};

inline constexpr qreal kStrip = 20;
inline constexpr qreal kMinimumSize = 300;
inline constexpr int kAutocloseMilliseconds = 10000;

// Sliding: where the frame goes when the panel opens (open = true) or shuts. Nothing for a
// location that never slides (Float, Unset).
std::optional<QRectF> slideFrame(Location location, bool open, const QRectF& frame, const Screen& screen);

// The edge tab a location shows: the tab on the strip's side of the panel.
enum class Tab { None, RightTab, LeftTab, TopTab, BottomTab };

struct TabLayout {
    QRectF frame;        // the window's frame with the strip of the new location
    QRectF content;      // the content box in the window (bottom-left, window coordinates)
    Tab tab = Tab::None; // the tab shown
    QPointF tabOrigin;   // its origin in the window
};
// Gives the frame back the strip of the previous location, then adds the current one's.
// Unset as current location changes nothing (nothing is returned).
std::optional<TabLayout> tabLayout(Location previous, Location current, const QRectF& frame, const QSizeF& tabSize);

// The resize corner each location shows.
enum class Corner { LowerRight, UpperRight, LowerLeft };
std::optional<Corner> resizeCorner(Location location);

// Where the panel docks after a move (the first matching edge wins) and the origin it takes.
struct Snap {
    Location location = Location::Float;
    QPointF origin;
};
Snap snap(const QRectF& frame, const Screen& screen, Location current);

// The Part's off-screen test against one screen.
bool isOffScreen(const QRectF& frame, const Screen& screen);

// Frame memory: the dictionary stored for a frame, and the frame read back from one. Nothing
// comes back when a value is missing or not a finite number; sizes below the minimum are raised.
QVariantMap rememberedFrame(const QRectF& frame);
std::optional<QRectF> storedFrame(const QVariantMap& dictionary);
// The screen a frame belongs on: the first that it is not off; else the one nearest to it.
int screenForFrame(const QRectF& frame, const QList<Screen>& screens);
// The frame centred on a screen.
QRectF centred(const QSizeF& size, const Screen& screen);

// Resizing from a corner: growth by whole increments of the pointer's movement (positive grows),
// never taking a side below the minimum.
struct Growth {
    qreal width = 0;
    qreal height = 0;
};
// Nothing while the movement stays within half an increment both ways.
std::optional<Growth> growth(qreal dh, qreal dv, const QSizeF& increment, const QSizeF& size);
// The panel's frame after growing it with the given corner's side fixed.
QRectF grownFrame(Location location, const QRectF& frame, const Growth& growth);

// The pointer's movement (Qt's screen coordinates, y downwards) as growth of the panel from the
// corner the location shows: (horizontal, vertical), positive grows.
QPointF growthMovement(Location location, const QPointF& qtMovement);

// The tab-button column: how many whole rows fit in the space between the scroll buttons, with
// a margin of 10 (never negative; nothing fits rows of no height).
int rowsThatFit(qreal available, qreal row);
// Scrolling the column by whole rows: the first row shown, of rows, with visible rows shown.
bool canScrollTowardsEnd(int firstRow, int visibleRows, int rows);
bool canScrollTowardsStart(int firstRow);
// The first row to show after the rows or the box changed: as near the old one as still fills the box.
int clampedFirstRow(int firstRow, int visibleRows, int rows);

// A tab wears the skin's background pattern when the skin has one and the user gave the tab no
// background of their own: no pattern file of theirs (colour path), and either a pattern that came
// from a skin or the plain white (or no colour) every new tab starts with.
bool takesSkinBackground(const QString& colorPath, const QColor& color, bool hasPattern, bool skinHasPattern);

} // namespace MetalPlacement
