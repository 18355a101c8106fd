#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

// The dockling tile's view: one image, drawn at the tile's size over a clear background.
class WimbleIconView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kImageSize = 128;

    explicit WimbleIconView(const QRect& frame, QWidget* parent = nullptr);

    // Keeps the image (scaled to the tile) and redisplays the tile through redisplay.
    void setImage(const QImage& image);
    QImage image() const { return m_image; }
    std::function<void()> redisplay;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
};
