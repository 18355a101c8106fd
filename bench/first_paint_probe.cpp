// Preloaded into a program the start bench times: it notes the time (CLOCK_MONOTONIC nanoseconds)
// of the first paint event of a shown top-level window, and the time that first frame is drawn
// and handed to the display (the window's other widgets paint after that first event, in the same
// frame), writes both and the window's size to the file named by FIRST_PAINT_PROBE_OUT, and ends
// the program. The program itself is not changed.
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

qint64 monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

class Probe final : public QObject
{
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_done || event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        QWidget* window = static_cast<QWidget*>(watched)->window();
        if (!window->isVisible() || (window->windowFlags() & Qt::WindowType_Mask) == Qt::ToolTip)
            return false;
        m_done = true;
        const qint64 painted = monotonicNanoseconds();
        write(QIODevice::Truncate, QByteArray("shown ") + QByteArray::number(painted) + ' ' + QByteArray::number(window->width())
                                       + ' ' + QByteArray::number(window->height()) + ' ' + window->metaObject()->className() + '\n');
        // Handled once the event that began the frame is done, so once the frame is drawn and flushed;
        // ahead of work the program itself queued for after its first paint.
        QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
        return false;
    }

    void customEvent(QEvent*) override
    {
        write(QIODevice::Append, QByteArray("drawn ") + QByteArray::number(monotonicNanoseconds()) + '\n');
        std::_Exit(0);
    }

private:
    static void write(QIODevice::OpenModeFlag mode, const QByteArray& line)
    {
        QFile out(qEnvironmentVariable("FIRST_PAINT_PROBE_OUT"));
        if (out.open(QIODevice::WriteOnly | mode))
            out.write(line);
    }

    bool m_done = false;
};

void installProbe()
{
    if (qEnvironmentVariableIsEmpty("FIRST_PAINT_PROBE_OUT"))
        return;
    qApp->installEventFilter(new Probe);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
