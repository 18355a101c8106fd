/*
 * Makes the square tray icon from the latest sample or the module's picture. draw() picks one of
 * three forms: a temperature number on a coloured tile, the module's image scaled to fit, or load
 * bars when that image is missing or too tall. All three start from a transparent image, so the
 * parts left undrawn stay see-through.
 */
#include "TrayPicture.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace TrayPicture {

namespace {

void drawBackground(QPainter& painter, int side, const QColor& color)
{
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, side, side), side / 6.0, side / 6.0);
    painter.fillPath(rounded, color);
}

QImage loadBars(const MPUInfoCluster& cluster, int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawBackground(painter, side, QColor(24, 24, 24, 235));
    // No processors leaves just the background, and the divisions below can rely on at least one
    // share.
    const QList<double> shares = busyShares(cluster);
    if (shares.isEmpty())
        return image;
    const int inner = std::max(1, side - 2);
    // Each column gets at least two pixels. With more processors than columns, neighbours are
    // averaged: side 22 gives 20 inner pixels and at most 10 columns, so 16 processors go in
    // groups of 2 into 8 columns 2.5 wide.
    const int maxColumns = std::max(1, inner / 2);
    const int group = (int(shares.size()) + maxColumns - 1) / maxColumns;
    const int columns = (int(shares.size()) + group - 1) / group;
    const double width = double(inner) / columns;
    const double gap = width >= 4 ? 1 : 0;
    for (int c = 0; c < columns; ++c) {
        double sum = 0;
        int counted = 0;
        // The last group may be short, so it is divided by its own count: 25 processors in groups
        // of 3 leave one for the ninth column.
        for (int i = c * group; i < std::min<int>(int(shares.size()), (c + 1) * group); ++i, ++counted)
            sum += shares[i];
        const double busy = counted ? std::clamp(sum / counted, 0.0, 1.0) : 0.0;
        const int height = int(std::lround(busy * inner));
        if (height == 0)
            continue;
        // Bars stand on the bottom edge, since y grows downwards: a height of 10 in 20 inner
        // pixels starts at 11 and ends at 21.
        const QRectF bar(1 + c * width + gap / 2, 1 + inner - height, width - gap, height);
        // The hue runs from green (1/3) when idle to red (0) at full load.
        painter.fillRect(bar, QColor::fromHsvF(float((1 - busy) / 3), 0.9f, 1.0f));
    }
    return image;
}

QImage temperature(const MPUInfoCluster& cluster, int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const bool known = !cluster.isEmpty() && cluster.first().contains(QStringLiteral("temperature"));
    const int degrees = known ? cluster.first().value(QStringLiteral("temperature")).toInt() : 0;
    // 30 degrees or less is 0 and 90 or more is 1. The hue below goes from blue to red, so 60
    // degrees lands on green.
    const double warmth = std::clamp((degrees - 30) / 60.0, 0.0, 1.0);
    drawBackground(painter, side,
                   known ? QColor::fromHsvF(float((1 - warmth) * 2 / 3), 0.85f, 0.8f) : QColor(90, 90, 90, 235));
    const QString text = known ? QString::number(degrees) + QChar(0x00B0) : QString(QChar(0x2013));
    QFont font;
    font.setBold(true);
    int pixels = std::max(1, int(side * 0.62));
    font.setPixelSize(pixels);
    // Shrinks the text until it fits with a pixel to spare on each side; the floor of 1 ends the
    // loop even if it still does not fit.
    while (pixels > 1 && QFontMetricsF(font).horizontalAdvance(text) > side - 2)
        font.setPixelSize(--pixels);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, text);
    return image;
}

} // namespace

// Keeps one entry for each processor. Missing figures count as 0, and sums are not limited here;
// loadBars() clamps them.
QList<double> busyShares(const MPUInfoCluster& cluster)
{
    QList<double> shares;
    for (const QVariantMap& processor : cluster)
        shares.append(processor.value(QStringLiteral("load.user")).toDouble()
                      + processor.value(QStringLiteral("load.kernel")).toDouble()
                      + processor.value(QStringLiteral("load.nice")).toDouble());
    return shares;
}

QImage draw(const QImage& moduleImage, const MPUInfoCluster& cluster, MonitorVariant::Sample sample, int side)
{
    side = std::clamp(side, 8, 512);
    if (sample == MonitorVariant::Sample::Temperature)
        return temperature(cluster, side);
    // Accepts pictures up to one and a half times as tall as wide: 100 x 150 passes (300 <= 300),
    // 100 x 160 does not.
    if (!moduleImage.isNull() && moduleImage.height() * 2 <= moduleImage.width() * 3) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        const QImage scaled = moduleImage.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPainter painter(&image);
        painter.drawImage(QPoint((side - scaled.width()) / 2, (side - scaled.height()) / 2), scaled);
        return image;
    }
    return loadBars(cluster, side);
}

} // namespace TrayPicture
