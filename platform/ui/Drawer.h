#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

class QFrame;
class QWidget;

// A panel that slides out of the left or right side of a window: a frameless tool window that
// stays against that side, as tall as the window, while the window moves, resizes, hides and shows.
class Drawer : public QObject {
    Q_OBJECT
public:
    enum class Edge { Left, Right };

    // The drawer belongs to the window and is closed at first.
    Drawer(QWidget* parentWindow, Edge edge, int width = 240);
    ~Drawer() override;

    Edge edge() const { return m_edge; }
    QWidget* parentWindow() const { return m_parentWindow; }
    // The drawer's own window, and the empty view inside it that the owner fills.
    QWidget* drawerWindow() const;
    QWidget* contentView() const { return m_content; }

    int width() const { return m_width; }
    void setWidth(int width);

    bool isOpen() const { return m_open; }

    // The drawer's frame beside a window's frame, as tall as the window's frame.
    static QRect placement(const QRect& parentFrame, Edge edge, int width);

public slots:
    void open();
    void close();
    void toggle();

signals:
    void openChanged(bool open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setOpen(bool open);
    void place();
    void showIfOpen();

    QPointer<QWidget> m_parentWindow;
    Edge m_edge;
    int m_width;
    QPointer<QFrame> m_window;
    QWidget* m_content;
    bool m_open = false;
};
