#pragma once

#include <QSize>
#include <QWidget>

// A dock window: tells its skin controller when it was resized (after its layout has placed the
// children), moved or made active, and cannot be zoomed (maximized).
class KavelSkinWindow : public QWidget
{
    Q_OBJECT
public:
    explicit KavelSkinWindow(QWidget* parent = nullptr);

    // For a window with a title bar: tells the window manager which buttons and actions it has,
    // maximising not among them.
    void offerNoMaximise();

signals:
    // Only resizes of a window on screen from one real size to another.
    void resized(const QSize& oldSize, const QSize& newSize);
    void moved();
    void becameKey();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
};
