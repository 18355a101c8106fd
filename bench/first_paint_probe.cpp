// Preloaded into a program the start bench times: at the first paint of a shown top-level window
// it writes the time (CLOCK_MONOTONIC nanoseconds) and the window's size to the file named by
// FIRST_PAINT_PROBE_OUT, and ends the program. The program itself is not changed.
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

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
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        QFile out(qEnvironmentVariable("FIRST_PAINT_PROBE_OUT"));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            out.write(QByteArray("shown ") + QByteArray::number(qint64(now.tv_sec) * 1000000000 + now.tv_nsec) + ' '
                      + QByteArray::number(window->width()) + ' ' + QByteArray::number(window->height()) + ' '
                      + window->metaObject()->className() + '\n');
            out.close();
        }
        std::_Exit(0);
    }

private:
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
