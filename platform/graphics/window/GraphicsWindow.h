#pragma once

#include "Graphics.h"

#include <QWidget>

// A window of ours behind a drawing-library window: contexts made for its port draw into it (the
// pixels show on each flush), and the level of its window group reaches it through the window
// service.
class GraphicsWindow : public QWidget
{
    Q_OBJECT
public:
    explicit GraphicsWindow(const QSize& size, QWidget* parent = nullptr);
    ~GraphicsWindow() override;

    WindowRef windowRef() const { return m_window; }
    CGrafPtr port() const { return m_port; }
    // The port's pixels as an image (shares nothing with the port).
    QImage picture() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CGrafPtr m_port = nullptr;
    WindowRef m_window = nullptr;
};
