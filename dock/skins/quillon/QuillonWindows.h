#pragma once

#include "QuoteBalloonTimeline.h"

#include <QLabel>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QuillonWindowController;

// The quote balloon: a borderless window in the shape of a speech balloon holding the quote. It
// shows for ten seconds and then fades out in 200 ms, driven by timers from the event loop.
class QuoteWindow : public QWidget
{
    Q_OBJECT
public:
    using Clock = std::function<qint64()>;
    // Milliseconds of a steady clock; tests install their own (nullptr puts the real one back).
    static void setClock(Clock clock);
    static qint64 now();

    // tailLeft: the balloon to the right of the picture, its tail pointing back at it.
    explicit QuoteWindow(bool tailLeft);

    // Shows the text at the balloon's opacity and starts its ten seconds again.
    void showQuote(const QString& text);
    void fadeAway();
    // Gone at once.
    void orderOut();
    void setBalloonOpacity(double opacity);
    bool isBalloonVisible() const;
    QString text() const { return m_label->text(); }
    const QuoteBalloonTimeline& timeline() const { return m_timeline; }
    // Stops the clock at that time for every balloon (tests, which reach the skin only through
    // its meta-object); a negative time lets it run again.
    Q_INVOKABLE void setTestTime(qint64 now);

public slots:
    // Brings the window in line with the clock (the timer does it by itself).
    void advance();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QuoteBalloonTimeline m_timeline;
    QLabel* m_label;
    QTimer m_timer;
    bool m_tailLeft;
};

// The companion window's background: dragging it moves the companion (and with it the dock);
// a click without a drag brings the dock window to the front.
class QuillonImageView : public QWidget
{
    Q_OBJECT
public:
    QuillonImageView(QWidget* quillonWindow, QuillonWindowController* controller);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QuillonWindowController* m_controller;
    QPointF m_startDragPoint;
    bool m_isADrag = false;
    bool m_pressed = false;
};

// Hides the dock window (minimizes it) or shows it again; a drag moves the companion instead.
class HideView : public QWidget
{
    Q_OBJECT
public:
    HideView(QWidget* parent, QuillonWindowController* controller);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QuillonWindowController* m_controller;
    QPointF m_startDragPoint;
    bool m_toggleHide = false;
};

// Closes the dock (asking about unsaved changes); shows its cross while the pointer is over it.
// It keeps its presses and moves: a drag that starts on it moves nothing, and a release away
// from it closes nothing.
class CloseView : public QWidget
{
    Q_OBJECT
public:
    CloseView(QWidget* parent, QuillonWindowController* controller);
    bool isHovered() const { return m_hovered; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QuillonWindowController* m_controller;
    bool m_closeWindow = false;
    bool m_hovered = false;
};

// The inkpot: a click pops up a new quote. Like the close control, it keeps its presses and moves
// to itself, so a drag on it neither moves the windows nor asks for a quote once off it.
class GuysView : public QWidget
{
    Q_OBJECT
public:
    GuysView(QWidget* parent, QuillonWindowController* controller);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QuillonWindowController* m_controller;
    bool m_getQuote = false;
    bool m_pressed = false;
};

// The companion window: a borderless window beside the dock holding the picture and controls.
class QuillonWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSide = 236;

    explicit QuillonWindow(QuillonWindowController* controller);

    GuysView* guysView() const { return m_guys; }
    HideView* hideView() const { return m_hide; }
    CloseView* closeView() const { return m_close; }
    // Moves the window by an offset in Qt's screen coordinates.
    void moveBy(const QPointF& offset);

signals:
    void moved();

protected:
    void moveEvent(QMoveEvent* event) override;

private:
    GuysView* m_guys;
    HideView* m_hide;
    CloseView* m_close;
};
