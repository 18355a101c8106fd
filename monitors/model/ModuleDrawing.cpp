#include "ModuleDrawing.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>

namespace ModuleDrawing {

QFont getFont(const QString& name, int size)
{
    QFont font(name);
    font.setPixelSize(size);
    if (QFontInfo(font).family().compare(name, Qt::CaseInsensitive) == 0)
        return font;
    QFont fallback = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    fallback.setBold(true);
    fallback.setPixelSize(size);
    return fallback;
}

void drawTextAt(QPainter& painter, int imageHeight, double x, double y, const QString& text,
                const QFont& font, const QColor& color)
{
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QPointF(x, imageHeight - y - metrics.descent()), text);
}

double textWidth(const QString& text, const QFont& font)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

QString colorText(const QColor& color)
{
    return QString::asprintf("[%f] [%f] [%f] [%f]", color.redF(), color.greenF(), color.blueF(), color.alphaF());
}

QColor colorFromText(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*\[([-+0-9.eE]+)\]\s*\[([-+0-9.eE]+)\]\s*\[([-+0-9.eE]+)\]\s*\[([-+0-9.eE]+)\]\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return {};
    double c[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        c[i] = match.captured(i + 1).toDouble(&ok);
        if (!ok || !(c[i] == c[i]))
            return {};
        c[i] = std::clamp(c[i], 0.0, 1.0);
    }
    return QColor::fromRgbF(float(c[0]), float(c[1]), float(c[2]), float(c[3]));
}

} // namespace ModuleDrawing
