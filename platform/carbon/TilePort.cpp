/*
 * Ports hold only a tile number and ask DockServer for the surface at each paint, so a port
 * outliving its tile gets no painter.
 */
#include "TilePort.h"

#include "DockServer.h"

namespace carbon {

namespace {
TilePort*& currentPort()
{
    static TilePort* port = nullptr;
    return port;
}
} // namespace

// Clears the current port so that current() cannot return a destroyed one.
TilePort::~TilePort()
{
    if (currentPort() == this)
        currentPort() = nullptr;
}

QImage* TilePort::surface() const
{
    return m_window ? DockServer::instance().tileSurface(m_window) : nullptr;
}

std::unique_ptr<QPainter> TilePort::beginPaint() const
{
    QImage* image = surface();
    if (!image)
        return nullptr;
    auto painter = std::make_unique<QPainter>(image);
    // With bounds starting at (100, 20), global point (100, 20) lands on surface pixel (0, 0).
    painter->translate(-m_bounds.topLeft());
    return painter;
}

void TilePort::flush() const
{
    if (m_window)
        DockServer::instance().tileDrawn(m_window);
}

TilePort* TilePort::current()
{
    return currentPort();
}

void TilePort::setCurrent(TilePort* port)
{
    currentPort() = port;
}

} // namespace carbon
