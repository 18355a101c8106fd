/*
 * Shows a port's pixels in a Qt widget. A flush of the port schedules a repaint, and paintEvent
 * then draws the port's memory; level changes go from the window group to WindowService.
 */
#include "GraphicsWindow.h"

#include "WindowService.h"

#include <QPainter>

namespace {

void showFlushed(void* owner, CGrafPtr)
{
    static_cast<GraphicsWindow*>(owner)->update();
}

void applyLevel(void* owner, CGWindowLevel level)
{
    WindowService::setLevelNumber(static_cast<GraphicsWindow*>(owner), level);
}

} // namespace

GraphicsWindow::GraphicsWindow(const QSize& size, QWidget* parent) : QWidget(parent)
{
    // Qt then skips clearing the background, so paintEvent must fill every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(size);
    m_port = GfxPortCreate(size.width(), size.height());
    GfxPortSetFlushHandler(m_port, showFlushed, this);
    m_window = GfxWindowCreate(m_port, applyLevel, this);
}

GraphicsWindow::~GraphicsWindow()
{
    // The window goes first because it points to the port.
    GfxWindowDispose(m_window);
    GfxPortDispose(m_port);
}

QImage GraphicsWindow::picture() const
{
    int bytesPerRow = 0;
    const uchar* pixels = GfxPortPixels(m_port, &bytesPerRow);
    if (!pixels)
        return QImage();
    // The inner QImage only borrows the port's memory; copy gives the result its own.
    return QImage(pixels, GfxPortWidth(m_port), GfxPortHeight(m_port), bytesPerRow, QImage::Format_ARGB32_Premultiplied)
        .copy();
}

void GraphicsWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    int bytesPerRow = 0;
    const uchar* pixels = GfxPortPixels(m_port, &bytesPerRow);
    if (pixels)
        painter.drawImage(0, 0, QImage(pixels, GfxPortWidth(m_port), GfxPortHeight(m_port), bytesPerRow,
                                       QImage::Format_ARGB32_Premultiplied));
}
