#pragma once

#include <QString>

class QWidget;

// Window places kept in the user defaults under a window's frame autosave name, as
// "NSWindow Frame <name>" = "x y width height" (Qt's screen coordinates of the window's content).
// A kept place is restored when the window is first shown, and a place is always brought inside
// the available area of its screen, so no window opens partly off the screen.
namespace WindowPlaces {

// Restores the kept place (if any) at the window's first showing, keeps it on the screen, and
// saves the place whenever the window is moved, resized or hidden.
void attach(QWidget* window, const QString& name);
void save(const QWidget* window, const QString& name);
// The kept place put on the window now; false when none is kept.
bool restore(QWidget* window, const QString& name);
// Moves (and if need be shrinks) the window into the available area of the screen it is on.
void keepOnScreen(QWidget* window);

} // namespace WindowPlaces
