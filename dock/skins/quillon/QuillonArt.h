#pragma once

#include <QPainterPath>
#include <QRect>

class QPainter;

// The quotation skin's pictures, painted rather than shipped: the companion window's parchment,
// the inkpot and quill that gives quotes, the hide and close controls and the quote balloon.
namespace QuillonArt {

void paintParchment(QPainter& painter, const QRect& rect);
void paintInkpot(QPainter& painter, const QRect& rect, bool pressed);
void paintHideControl(QPainter& painter, const QRect& rect);
void paintCloseControl(QPainter& painter, const QRect& rect, bool hovered);
// The balloon's outline in a rectangle, its tail at the lower left (tailLeft) or lower right.
QPainterPath balloonPath(const QRect& rect, bool tailLeft);
void paintBalloon(QPainter& painter, const QRect& rect, bool tailLeft);

} // namespace QuillonArt
