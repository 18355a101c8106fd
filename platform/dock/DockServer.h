#pragma once

#include <QImage>
#include <QObject>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>

// The stand-in Dock's side of a dockling's tile: what a dockling may ask of the Dock and of the
// window server about its tile, and what the host sets up for it.
//
// A tile is a window number with a 128 x 128 drawing surface, its bounds in global coordinates
// (Qt's: origin top left, y down, the coordinates window moves use) and a title. The Dock itself
// has an orientation (1 top, 2 bottom, 3 left, 4 right), a pinning and a rectangle in the same
// global coordinates. Main thread only.
class DockServer : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTileSize = 128;

    enum Orientation : int32_t { Top = 1, Bottom = 2, Left = 3, Right = 4 };

    // The one Dock of the process.
    static DockServer& instance();

    // A new tile with a transparent surface and empty bounds; returns its window number.
    int32_t createTile();
    void destroyTile(int32_t window);
    bool hasTile(int32_t window) const;

    // The surface a dockling draws on; nullptr for an unknown tile. Whoever draws calls
    // tileDrawn() afterwards so the host shows it.
    QImage* tileSurface(int32_t window);
    void tileDrawn(int32_t window);

    std::optional<QRectF> tileBounds(int32_t window) const;
    void setTileBounds(int32_t window, const QRectF& bounds);

    // False for an unknown tile.
    bool setTileTitle(int32_t window, const QString& title);
    QString tileTitle(int32_t window) const;

    int32_t orientation() const { return m_orientation; }
    int32_t pinning() const { return m_pinning; }
    QRectF dockRect() const { return m_dockRect; }
    void setPlacement(int32_t orientation, int32_t pinning, const QRectF& dockRect);

    // Event types (bit masks) that reach the process's windows while it is in the background.
    uint32_t backgroundEventMask() const { return m_backgroundMask; }
    void setBackgroundEventMask(uint32_t mask);

signals:
    void tileUpdated(int32_t window);
    void tileTitleChanged(int32_t window, const QString& title);
    void backgroundEventMaskChanged(uint32_t mask);

private:
    DockServer() = default;

    struct Tile
    {
        QImage surface;
        QRectF bounds;
        QString title;
    };

    std::map<int32_t, Tile> m_tiles;
    int32_t m_nextWindow = 1001;
    int32_t m_orientation = Bottom;
    int32_t m_pinning = 2;
    QRectF m_dockRect;
    uint32_t m_backgroundMask = 0;
};
