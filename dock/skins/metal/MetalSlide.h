#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>

class QPropertyAnimation;
class QWidget;
class RequestedGeometry;

// Moves the panel's window to its frames: at once, or sliding while the window is on screen. A
// shut panel leaves the window manager's care, which would otherwise keep a good part of any
// window on screen and show far more of the panel than its strip.
class MetalSlide final : public QObject
{
    Q_OBJECT
    // The window's geometry as the panel last asked for it: what a slide animates.
    Q_PROPERTY(QRect geometry READ geometry WRITE setGeometry)
public:
    static constexpr int kSlideMilliseconds = 250;

    MetalSlide(QWidget* panel, QObject* parent);
    ~MetalSlide() override;

    // The panel has no decoration of the window manager's: its frame is its window's geometry
    // (bottom-left form). Qt's idea of the decoration is not asked: read while a window manager is
    // still framing the window it is the size of a frame not laid out yet, and would shift and
    // grow the panel by it.
    QRectF frame() const;
    // The same in the screen's own form; a window manager's late answers to earlier steps of a
    // drag or slide do not count.
    QRect geometry() const;
    void setGeometry(const QRect& geometry);
    // Puts the window at a frame (bottom-left form); animated when asked and the window is shown.
    void setFrame(const QRectF& frame, bool animate = false);
    // Ends a running slide at its end.
    void finish();
    QPropertyAnimation* animation() const { return m_slide; }

    // Shut, the strip is the window manager's no more; open, it is again (once the slide is over).
    void setShut(bool shut);
    bool isShut() const { return m_shut; }

private:
    void applyShut();

    QPointer<QWidget> m_panel;
    RequestedGeometry* m_requested = nullptr;
    QPropertyAnimation* m_slide = nullptr;
    bool m_shut = false;
};
