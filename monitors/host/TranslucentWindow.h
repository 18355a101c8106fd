#pragma once

#include <QWidget>

#include <functional>

class QMenu;

// The content view of the floating window: cleared to transparent, then drawn by its content
// drawer.
class TranslucentView : public QWidget
{
    Q_OBJECT
public:
    explicit TranslucentView(QWidget* parent = nullptr);
    void setContentDrawer(std::function<void(QPainter&)> drawer) { m_drawer = std::move(drawer); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void(QPainter&)> m_drawer;
};

// The small floating window without a frame that shows a monitor's image. A press and drag
// anywhere moves it; the context menu is the host's menu. Its level and opacity are set through
// the window service.
class TranslucentWindow : public QWidget
{
    Q_OBJECT
public:
    explicit TranslucentWindow(QWidget* parent = nullptr);

    TranslucentView* view() const { return m_view; }
    void setContextMenu(QMenu* menu) { m_menu = menu; }
    void setAlwaysOnTop(bool onTop);
    void setImageOpacity(qreal opacity);

signals:
    // A drag that moved the window has ended.
    void moved();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    TranslucentView* m_view;
    QMenu* m_menu = nullptr;
    QPoint m_pressPoint;
    bool m_dragging = false;
};
