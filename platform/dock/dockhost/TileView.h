#pragma once

#include <QTimer>
#include <QWidget>

#include <cstdint>

// One dockling's tile in the strip: shows the tile's drawing surface and its title as a tool tip.
// A click (once the double-click time has passed) or a right click asks for the menu; a double
// click asks for the dockling's toggle.
class TileView : public QWidget
{
    Q_OBJECT
public:
    explicit TileView(int32_t window, QWidget* parent = nullptr);
    int32_t window() const { return m_window; }

signals:
    void menuRequested(TileView* tile, const QPoint& globalPos);
    void toggleRequested(TileView* tile);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    int32_t m_window;
    QTimer m_singleClick;
    QPoint m_clickPos;
    bool m_afterDoubleClick = false;
};
