#pragma once

#include "MetalPlacement.h"

#include <QList>

class QScreen;
class QWidget;

// The screens as the panel's arithmetic sees them: each one's frame in the bottom-left form and
// the band its desktop's top bars keep (the menu bar's).
namespace MetalScreens {

MetalPlacement::Screen screenOf(const QScreen* screen);
// The screen a window is on, else the primary one.
MetalPlacement::Screen screenOfWindow(const QWidget* window);
QList<MetalPlacement::Screen> all();

} // namespace MetalScreens
