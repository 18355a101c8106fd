/*
 * Draws a content view onto a Dock tile, looking the surface up at each display, filling and
 * painting it, then telling the Dock; a new view shows only after display.
 */
#include "DocklingWindow.h"

#include "DockServer.h"

#include <QPainter>
#include <QWidget>

DocklingWindow::DocklingWindow(int32_t windowNumber, const QRect& contentRect)
    : m_windowNumber(windowNumber), m_frame(contentRect)
{
}

DocklingWindow::~DocklingWindow() = default;

void DocklingWindow::setContentView(QWidget* view)
{
    // Resetting a unique_ptr to the pointer it already holds would delete the view.
    if (view == m_contentView.get())
        return;
    m_contentView.reset(view);
    if (view)
        view->setGeometry(QRect(QPoint(0, 0), m_frame.size()));
}

bool DocklingWindow::display()
{
    DockServer& dock = DockServer::instance();
    QImage* surface = dock.tileSurface(m_windowNumber);
    if (!surface)
        return false;
    surface->fill(m_background);
    if (m_contentView) {
        // A 128 wide window on a 64 wide surface is drawn at half size. The painter ends with this
        // block, before the Dock is told.
        QPainter painter(surface);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Scaled when the tile's surface is not the window's size.
        if (!m_frame.isEmpty())
            painter.scale(qreal(surface->width()) / m_frame.width(), qreal(surface->height()) / m_frame.height());
        m_contentView->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    dock.tileDrawn(m_windowNumber);
    return true;
}
