#pragma once

#include <QImage>
#include <QList>
#include <QTimer>
#include <QWidget>

// The small borderless window where an item dragged out of the dock vanishes in a puff: the
// images "poof1" to "poof5" of KavelDock's resources, 40 ms each, after which it closes. The
// frames run on a timer, so the program stays responsive while they play.
class KLPoofWindow final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kFrameCount = 5;
    static constexpr int kFrameMilliseconds = 40;

    explicit KLPoofWindow(const QRect& contentRect = QRect(-50, -50, 32, 32));

    // Shows the frames from the first; the window must be placed and shown first.
    void animatePoof();
    // The frame on show (1 to 5), 0 when the window is not animating.
    int currentFrame() const { return m_frame; }
    const QImage& frameImage(int frame) const { return m_images.at(frame - 1); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void nextFrame();

    QList<QImage> m_images;
    QTimer m_timer;
    int m_frame = 0;
};
