#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

class QWidget;

// The geometry a program last asked for its top-level window, kept until the window system has
// answered. A window manager answers every step of a drag or a slide in turn, and late: each late
// answer sets the widget's own geometry back to a place already left, and a step taken from there
// drifts. Reports that come while a request is unanswered are taken as answers to earlier steps
// and passed over. Once the last request is answered, or no answer came in time (the window
// manager gave the window another place or size), the window's own geometry holds again, and so
// does any later move by the window manager or the user.
class RequestedGeometry final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kAnswerMilliseconds = 1500;

    explicit RequestedGeometry(QWidget* window, QObject* parent = nullptr);

    // Where the window is going: the last request while it is unanswered, else where it is.
    QRect geometry() const;
    // Asks for a geometry.
    void request(const QRect& geometry);
    bool isAnswered() const { return !m_awaiting; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void settle();

    QPointer<QWidget> m_window;
    QRect m_wanted;
    bool m_awaiting = false;
    bool m_requesting = false;
    QTimer m_deadline;
};
