#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <optional>

class QWidget;

// Where the X server really has a top-level window, which is not always where Qt believes it is:
// a window manager that reparents a new window into its frame and places that frame without a
// synthetic configure leaves Qt with the frame-relative position (0, 0). Watches the window and
// the frame around it and says when either was placed, moved or resized. Does nothing off X11.
class ServerPlacement : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    struct Placement
    {
        QRect frame;         // the outer rectangle: the window manager's frame, or the window itself
        QPoint clientOrigin; // the window's own top left corner
    };

    explicit ServerPlacement(QWidget* window);
    ~ServerPlacement() override;

    // The window's placement as the server has it now; none off X11 or before the window exists.
    std::optional<Placement> query();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    // The window or its frame was placed, moved or resized (queued, once per turn of the event loop).
    void changed();

private:
    void watchFrame();
    void announce();

    QWidget* m_window;
    void* m_connection = nullptr; // xcb_connection_t*
    uint32_t m_client = 0;
    uint32_t m_frame = 0;
    bool m_announcing = false;
};
