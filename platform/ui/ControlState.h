#pragma once

class QAbstractButton;
class QColor;
class QWidget;

namespace ControlState {
// A button's state as 0 (off), 1 (on) or -1 (mixed); a null button reads as off.
int state(const QAbstractButton* button);
void setState(QAbstractButton* button, int state);
// Sets the colour a label or text field draws its text in.
void setTextColor(QWidget* widget, const QColor& color);
// Sets the background colour a widget fills itself with.
void setBackgroundColor(QWidget* widget, const QColor& color);
}
