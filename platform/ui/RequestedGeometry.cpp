#include "RequestedGeometry.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <QtGui/private/qhighdpiscaling_p.h>
#include <qpa/qplatformwindow.h>

#include <utility>

RequestedGeometry::RequestedGeometry(QWidget* window, QObject* parent) : QObject(parent), m_window(window)
{
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(kAnswerMilliseconds);
    connect(&m_deadline, &QTimer::timeout, this, &RequestedGeometry::settle);
    if (window)
        window->installEventFilter(this);
}

QRect RequestedGeometry::geometry() const
{
    if (m_awaiting)
        return m_wanted;
    return m_window ? m_window->geometry() : QRect();
}

void RequestedGeometry::request(const QRect& geometry)
{
    QWidget* window = m_window;
    if (!window)
        return;
    const bool stale = m_awaiting && window->geometry() == geometry;
    m_wanted = geometry;
    // A hidden window is placed at once and nobody answers.
    m_awaiting = window->isVisible() && (m_awaiting || window->geometry() != geometry);
    if (m_awaiting)
        m_deadline.start();
    else
        m_deadline.stop();
    const bool outer = !std::exchange(m_requesting, true);
    QPlatformWindow* native = window->windowHandle() ? window->windowHandle()->handle() : nullptr;
    // A late answer may already have set the widget where it is asked to go, and the widget would
    // then ask for nothing while the window is elsewhere.
    if (stale && native)
        native->setGeometry(QHighDpi::toNativeWindowGeometry(geometry, window->windowHandle()));
    else
        window->setGeometry(geometry);
    if (outer)
        m_requesting = false;
}

bool RequestedGeometry::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && m_awaiting && !m_requesting
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize) && m_window->geometry() == m_wanted)
        settle();
    return false;
}

void RequestedGeometry::settle()
{
    m_awaiting = false;
    m_deadline.stop();
}
