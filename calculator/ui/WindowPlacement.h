#pragma once

#include <QList>
#include <QRect>
#include <QSize>

class QWidget;

// Where Tallyo's own windows open: beside the keypad, clear of the keypad, its drawers and the
// other windows already showing, always inside the screen's free area. A window manager would
// otherwise put them anywhere, and without one they all open over the keypad at the screen's corner.
namespace WindowPlacement {

// A frame of that size inside the area, covering neither the anchor nor any taken frame where the
// area has room for that, as near the anchor as it can be, its top left corner nearest the
// anchor's (so right of a narrower anchor before below it). With no such
// room, the place inside the area that covers the least of them, the anchor counting most; a frame
// larger than the area keeps its top left corner in the area.
QRect freePlace(const QSize& frame, const QRect& anchor, const QList<QRect>& taken, const QRect& area);

// Shows a hidden window of the program at its free place beside the anchor window (the keypad);
// a window already showing stays where it is.
void showBeside(QWidget* window, const QWidget* anchor);

} // namespace WindowPlacement
