#pragma once

#include <QColor>
#include <QRect>

#include <cstdint>
#include <memory>

class QWidget;

// A Dock tile wrapped as a window a dockling draws into: a content view laid over the whole
// window and a background colour, shown on the tile's surface in the stand-in Dock when the
// window is displayed. A window whose tile is gone (or never was) draws nothing. Main thread only.
class DocklingWindow
{
public:
    DocklingWindow(int32_t windowNumber, const QRect& contentRect);
    ~DocklingWindow();
    DocklingWindow(const DocklingWindow&) = delete;
    DocklingWindow& operator=(const DocklingWindow&) = delete;

    int32_t windowNumber() const { return m_windowNumber; }
    QRect frame() const { return m_frame; }

    // The window keeps the view, resized to the window; the previous one goes.
    void setContentView(QWidget* view);
    QWidget* contentView() const { return m_contentView.get(); }

    // Transparent is the clear colour.
    void setBackgroundColor(const QColor& color) { m_background = color; }
    QColor backgroundColor() const { return m_background; }

    // Draws the background and the content view on the tile and tells the Dock. False when
    // there is no tile to draw on.
    bool display();

private:
    int32_t m_windowNumber;
    QRect m_frame;
    std::unique_ptr<QWidget> m_contentView;
    QColor m_background = Qt::transparent;
};
