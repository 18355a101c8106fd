#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QImage;
class QPainter;

// What the graph modules share: their fonts, text placed the way their drawing rules place it,
// and colours kept as text in the settings.
namespace ModuleDrawing {

// The named font at that pixel size (or the family fontconfig substitutes for the name, as
// Nimbus Sans for Helvetica), else the bold system font at that size, narrowed or made smaller
// until its digits are no wider than Helvetica's, so the modules' scales still fit.
QFont getFont(const QString& name, int size);

// Draws text with the lower left corner of its line box at (x, y), measured from the lower left
// corner of an image of the given height.
void drawTextAt(QPainter& painter, int imageHeight, double x, double y, const QString& text,
                const QFont& font, const QColor& color);
// The advance width of the text.
double textWidth(const QString& text, const QFont& font);

// "[%f] [%f] [%f] [%f]" of red, green, blue, alpha (C locale).
QString colorText(const QColor& color);
// The colour of such a text; nothing valid when it is not one (components are limited to 0..1).
QColor colorFromText(const QString& text);

} // namespace ModuleDrawing
