/*
 * Filters the events of the whole application until a paint counts, then queues the work on a zero
 * timer. The watcher is a child of the context, so filter and pending timer go with it; otherwise
 * it deletes itself once the work starts.
 */
#include "FirstPaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

class FirstPaintWatcher final : public QObject
{
public:
    FirstPaintWatcher(QWidget* widget, QObject* context, std::function<void()> work)
        : QObject(context), m_widget(widget), m_anyWindow(!widget), m_work(std::move(work))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto* painted = static_cast<QWidget*>(watched);
        if (!painted->window()->isVisible())
            return false;
        // A widget destroyed before its first paint leaves m_widget null with m_anyWindow false,
        // so no other paint is taken for it.
        if (!m_anyWindow && (!m_widget || (painted != m_widget && !m_widget->isAncestorOf(painted))))
            return false;
        QCoreApplication::instance()->removeEventFilter(this);
        QTimer::singleShot(0, this, [this] {
            // Moved to a local because the work may delete the context, and with it this watcher.
            const std::function<void()> work = std::move(m_work);
            deleteLater();
            work();
        });
        return false;
    }

private:
    QPointer<QWidget> m_widget;
    bool m_anyWindow;
    std::function<void()> m_work;
};

} // namespace

void runAfterFirstPaint(QWidget* widget, QObject* context, std::function<void()> work)
{
    new FirstPaintWatcher(widget, context, std::move(work));
}
