/*
 * Holds one picture scaled to the tile's square and paints it over a cleared widget; setting a
 * picture schedules a repaint and then calls the redisplay hook, if there is one.
 */
#include "WimbleIconView.h"

#include "WimbleLog.h"

#include <QPainter>

WimbleIconView::WimbleIconView(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
    setAttribute(Qt::WA_TranslucentBackground);
}

void WimbleIconView::setImage(const QImage& image)
{
    qCDebug(wimbleLog) << "WimbleIconView : Setting image";
    m_image = image.isNull() ? QImage()
                             : image.scaled(kImageSize, kImageSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    update();
    if (redisplay)
        redisplay();
}

void WimbleIconView::paintEvent(QPaintEvent*)
{
    qCDebug(wimbleLog) << "WimbleIconView : Drawing image";
    QPainter painter(this);
    // Source mode replaces pixels instead of blending them, so the transparent fill really erases
    // what was there.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    if (!m_image.isNull())
        painter.drawImage(QPoint(0, 0), m_image);
}
