#pragma once

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <memory>

namespace carbon {

// A drawing port on a Dock tile: draws on the tile's surface in the registry, in port coordinates
// that are the tile's global coordinates (the port's bounds), and keeps a pen position. A port
// whose tile is gone draws nothing. Main thread only.
class TilePort
{
public:
    TilePort() = default;
    ~TilePort();
    TilePort(const TilePort&) = delete;
    TilePort& operator=(const TilePort&) = delete;

    void bind(int32_t window) { m_window = window; }
    int32_t window() const { return m_window; }
    void setBounds(const QRect& bounds) { m_bounds = bounds; }
    QRect bounds() const { return m_bounds; }

    // The tile's surface; nullptr when the tile is gone.
    QImage* surface() const;
    // A painter in port coordinates; nullptr when there is nothing to draw on. Call flush() when done.
    std::unique_ptr<QPainter> beginPaint() const;
    // Shows what was drawn on the tile.
    void flush() const;

    QPoint pen() const { return m_pen; }
    void moveTo(const QPoint& pen) { m_pen = pen; }

    // The port drawing goes to when no other is named.
    static TilePort* current();
    static void setCurrent(TilePort* port);

private:
    int32_t m_window = 0;
    QRect m_bounds;
    QPoint m_pen;
};

} // namespace carbon
