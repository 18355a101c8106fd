/*
 * Plays a short picture animation in a translucent window that takes neither focus nor clicks. The
 * constructor loads all the pictures; animatePoof starts the timer, and each tick moves to the
 * next frame and repaints until the window closes itself.
 */
#include "KLPoofWindow.h"

#include "KavelResources.h"
#include "WindowService.h"

#include <QPainter>

KLPoofWindow::KLPoofWindow(const QRect& contentRect)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput
                           | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setGeometry(contentRect);
    WindowService::setLevel(this, WindowLevel::PopUpMenu);
    for (int i = 1; i <= kFrameCount; ++i)
        m_images << KavelResources::image(QStringLiteral("poof%1").arg(i));
    m_timer.setInterval(kFrameMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, &KLPoofWindow::nextFrame);
}

void KLPoofWindow::animatePoof()
{
    m_frame = 1;
    update();
    m_timer.start();
}

void KLPoofWindow::nextFrame()
{
    // The last frame gets its full interval too: the fifth tick closes the window, 200 ms after
    // the start.
    if (m_frame >= kFrameCount) {
        m_timer.stop();
        m_frame = 0;
        close();
        return;
    }
    ++m_frame;
    update();
}

void KLPoofWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Source mode writes the transparent pixels instead of blending them, which wipes the previous
    // frame.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    if (m_frame < 1 || m_frame > kFrameCount || m_images.at(m_frame - 1).isNull())
        return;
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), m_images.at(m_frame - 1));
}
