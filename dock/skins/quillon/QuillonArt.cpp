/*
 * Draws the skin's pictures with QPainter calls scaled or inset from the rectangle the caller
 * passes, keeping no state between calls. Each paint function saves the painter first and restores
 * it last, so its pen, brush and antialiasing don't leak into the caller's later drawing. The
 * balloon is split in two: balloonPath() computes the outline and paintBalloon() fills and strokes
 * it, so the shape can also be had without painting.
 */
#include "QuillonArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace QuillonArt {

void paintParchment(QPainter& painter, const QRect& rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient paper(rect.topLeft(), rect.bottomRight());
    paper.setColorAt(0, QColor(250, 240, 210));
    paper.setColorAt(1, QColor(225, 205, 160));
    // The 2-wide pen straddles the path, so the inset of 1 keeps the whole stroke inside the
    // rectangle: 100 wide gives a path from 1 to 99 and ink from 0 to 100.
    painter.setBrush(paper);
    painter.setPen(QPen(QColor(140, 105, 60), 2));
    painter.drawRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), 18, 18);
    painter.setPen(QPen(QColor(170, 135, 85), 1, Qt::DashLine));
    // The gradient brush is still set here; without this the dashed inner border would fill its
    // area a second time.
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect).adjusted(8, 8, -8, -8), 12, 12);
    painter.restore();
}

void paintInkpot(QPainter& painter, const QRect& rect, bool pressed)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset of 4 leaves room for the pressed picture to drop by 2 without leaving the
    // rectangle.
    const QRectF r = QRectF(rect).adjusted(4, 4, -4, -4).translated(0, pressed ? 2 : 0);
    const qreal w = r.width(), h = r.height();
    // The pot.
    QRectF pot(r.left() + w * 0.18, r.top() + h * 0.48, w * 0.5, h * 0.45);
    QRadialGradient glass(pot.center() - QPointF(w * 0.08, h * 0.08), w * 0.35);
    glass.setColorAt(0, QColor(90, 110, 170));
    glass.setColorAt(1, QColor(20, 25, 60));
    painter.setBrush(glass);
    painter.setPen(QPen(QColor(10, 10, 30), 2));
    painter.drawRoundedRect(pot, w * 0.08, w * 0.08);
    // The neck starts 0.08 of the height above the pot but is 0.1 high, so they overlap: at height
    // 100 the pot begins at 48 and the neck spans 40 to 50.
    QRectF neck(pot.left() + pot.width() * 0.3, pot.top() - h * 0.08, pot.width() * 0.4, h * 0.1);
    painter.setBrush(QColor(60, 45, 30));
    painter.drawRect(neck);
    // The quill, leaning out of the pot.
    QPainterPath feather;
    const QPointF tip(neck.center().x(), neck.top() + h * 0.02);
    const QPointF top(r.left() + w * 0.92, r.top() + h * 0.02);
    // One curve runs out to the top and the other returns to the tip, closing the outline for the
    // fill.
    feather.moveTo(tip);
    feather.cubicTo(QPointF(r.left() + w * 0.55, r.top() + h * 0.25), QPointF(r.left() + w * 0.75, r.top() + h * 0.02), top);
    feather.cubicTo(QPointF(r.left() + w * 0.88, r.top() + h * 0.22), QPointF(r.left() + w * 0.7, r.top() + h * 0.38), tip);
    QLinearGradient plume(tip, top);
    plume.setColorAt(0, QColor(255, 255, 255));
    plume.setColorAt(1, QColor(200, 60, 40));
    painter.setBrush(plume);
    painter.setPen(QPen(QColor(120, 40, 30), 1.5));
    painter.drawPath(feather);
    painter.setPen(QPen(QColor(90, 30, 20), 1.2));
    painter.drawLine(tip, top);
    painter.restore();
}

void paintHideControl(QPainter& painter, const QRect& rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect).adjusted(1, 1, -1, -1);
    painter.setBrush(QColor(235, 180, 60));
    painter.setPen(QPen(QColor(150, 100, 20), 1));
    painter.drawEllipse(r);
    painter.setPen(QPen(QColor(110, 70, 10), 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(r.left() + r.width() * 0.28, r.center().y()), QPointF(r.right() - r.width() * 0.28, r.center().y()));
    painter.restore();
}

void paintCloseControl(QPainter& painter, const QRect& rect, bool hovered)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect).adjusted(1, 1, -1, -1);
    painter.setBrush(hovered ? QColor(240, 80, 70) : QColor(200, 70, 60));
    painter.setPen(QPen(QColor(120, 30, 20), 1));
    painter.drawEllipse(r);
    if (hovered) {
        painter.setPen(QPen(QColor(90, 10, 5), 2, Qt::SolidLine, Qt::RoundCap));
        // At a width of 20 the inset is 6, which keeps the cross's ends well within the circle of
        // radius 10.
        const qreal in = r.width() * 0.3;
        painter.drawLine(r.topLeft() + QPointF(in, in), r.bottomRight() - QPointF(in, in));
        painter.drawLine(QPointF(r.right() - in, r.top() + in), QPointF(r.left() + in, r.bottom() - in));
    }
    painter.restore();
}

QPainterPath balloonPath(const QRect& rect, bool tailLeft)
{
    // The 22 left free at the bottom is for the tail. For 200 by 100 at the origin the body spans
    // 2 to 198 and 2 to 78, and a left tail runs from a base at 20 to 40 to its point at (4, 97).
    const QRectF body = QRectF(rect).adjusted(2, 2, -2, -22);
    QPainterPath path;
    path.addRoundedRect(body, 16, 16);
    QPainterPath tail;
    const qreal x = tailLeft ? body.left() + 28 : body.right() - 28;
    const qreal end = tailLeft ? rect.left() + 4 : rect.right() - 4;
    tail.moveTo(x - 10, body.bottom() - 2);
    tail.lineTo(end, rect.bottom() - 2);
    tail.lineTo(x + 10, body.bottom() - 2);
    tail.closeSubpath();
    // The tail's base lies 2 inside the body, so the union is one outline and no stroke crosses
    // the join.
    return path.united(tail);
}

void paintBalloon(QPainter& painter, const QRect& rect, bool tailLeft)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(255, 253, 235));
    painter.setPen(QPen(QColor(120, 100, 60), 2));
    painter.drawPath(balloonPath(rect, tailLeft));
    painter.restore();
}

} // namespace QuillonArt
