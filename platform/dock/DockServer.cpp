/*
 * Keeps the registry of tiles, a map from window number to surface, bounds and title, plus the
 * Dock's own placement and background event mask. Calls with an unknown number change nothing and
 * return an empty result or false. Changes to titles and the mask, and finished drawing, go out as
 * signals; bounds and placement are stored silently and must be asked for.
 */
#include "DockServer.h"

DockServer& DockServer::instance()
{
    static DockServer* server = new DockServer; // lives to the end of the process, past any static teardown
    return *server;
}

int32_t DockServer::createTile()
{
    // The counter only goes up, so the number of a destroyed tile is not given to the next one.
    const int32_t window = m_nextWindow++;
    Tile tile;
    tile.surface = QImage(kTileSize, kTileSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels.
    tile.surface.fill(Qt::transparent);
    m_tiles.emplace(window, std::move(tile));
    return window;
}

void DockServer::destroyTile(int32_t window)
{
    m_tiles.erase(window);
}

bool DockServer::hasTile(int32_t window) const
{
    return m_tiles.count(window) != 0;
}

// Map nodes do not move, so the pointer stays good while other tiles come and go, until
// destroyTile for this one.
QImage* DockServer::tileSurface(int32_t window)
{
    auto it = m_tiles.find(window);
    return it == m_tiles.end() ? nullptr : &it->second.surface;
}

void DockServer::tileDrawn(int32_t window)
{
    if (hasTile(window))
        emit tileUpdated(window);
}

std::optional<QRectF> DockServer::tileBounds(int32_t window) const
{
    auto it = m_tiles.find(window);
    if (it == m_tiles.end())
        return std::nullopt;
    return it->second.bounds;
}

void DockServer::setTileBounds(int32_t window, const QRectF& bounds)
{
    auto it = m_tiles.find(window);
    if (it != m_tiles.end())
        it->second.bounds = bounds;
}

bool DockServer::setTileTitle(int32_t window, const QString& title)
{
    auto it = m_tiles.find(window);
    if (it == m_tiles.end())
        return false;
    it->second.title = title;
    emit tileTitleChanged(window, title);
    return true;
}

QString DockServer::tileTitle(int32_t window) const
{
    auto it = m_tiles.find(window);
    return it == m_tiles.end() ? QString() : it->second.title;
}

void DockServer::setPlacement(int32_t orientation, int32_t pinning, const QRectF& dockRect)
{
    m_orientation = orientation;
    m_pinning = pinning;
    m_dockRect = dockRect;
}

void DockServer::setBackgroundEventMask(uint32_t mask)
{
    if (m_backgroundMask == mask)
        return;
    m_backgroundMask = mask;
    emit backgroundEventMaskChanged(mask);
}
