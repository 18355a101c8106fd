/*
 * Runs the advance callback on a QTimer; a new start replaces both callback and period, and
 * seconds are rounded to whole milliseconds, so 2.5 becomes 2500.
 */
#include "SlideshowTimer.h"

#include <cmath>

QtSlideshowTimer::QtSlideshowTimer()
{
    m_timer.setTimerType(Qt::CoarseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (m_fire)
            m_fire();
    });
}

void QtSlideshowTimer::startRepeating(double seconds, std::function<void()> fire)
{
    m_fire = std::move(fire);
    m_timer.start(int(std::lround(seconds * 1000)));
}

void QtSlideshowTimer::stop()
{
    m_timer.stop();
}

bool QtSlideshowTimer::isActive() const
{
    return m_timer.isActive();
}
