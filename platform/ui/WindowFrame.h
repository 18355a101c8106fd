#pragma once

#include <QString>

class QWidget;

// A window's place kept in the user's defaults under "NSWindow Frame <name>" as "x y width height".
namespace WindowFrame {

void save(const QWidget* window, const QString& name);
// Puts the window where it was kept; false when nothing usable is kept.
bool restore(QWidget* window, const QString& name);
// Whether a place is kept under the name.
bool isKept(const QString& name);

} // namespace WindowFrame
