/*
 * Runs each timer either on its own QTimer or, when a FakeClock is installed at the moment of
 * start(), as an entry in that clock's list. Both ways end in fire(), which emits timeout(). The
 * timer's clock pointer tells which way is in use and is compared with the installed clock before
 * it is followed.
 */
#include "OneShotTimer.h"

#include <algorithm>

namespace {
FakeClock* g_clock = nullptr;
}

OneShotTimer::OneShotTimer(QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &OneShotTimer::fire);
}

OneShotTimer::~OneShotTimer()
{
    stop();
}

void OneShotTimer::start(int msec)
{
    stop();
    m_interval = qMax(0, msec);
    if (FakeClock* clock = FakeClock::installed()) {
        m_clock = clock;
        clock->add(this, clock->now() + m_interval);
        return;
    }
    m_timer.start(m_interval);
}

void OneShotTimer::stop()
{
    m_timer.stop();
    // The clock may be gone already: only the installed one is asked.
    if (m_clock && m_clock == FakeClock::installed())
        m_clock->remove(this);
    m_clock = nullptr;
}

bool OneShotTimer::isActive() const
{
    if (m_clock)
        return m_clock == FakeClock::installed() && m_clock->isPending(this);
    return m_timer.isActive();
}

void OneShotTimer::fire()
{
    m_clock = nullptr;
    emit timeout();
}

FakeClock::FakeClock()
{
    g_clock = this;
}

FakeClock::~FakeClock()
{
    if (g_clock == this)
        g_clock = nullptr;
}

FakeClock* FakeClock::installed()
{
    return g_clock;
}

void FakeClock::add(OneShotTimer* timer, qint64 due)
{
    remove(timer);
    m_pending.append({timer, due});
}

void FakeClock::remove(OneShotTimer* timer)
{
    m_pending.removeIf([timer](const Entry& entry) { return entry.timer == timer; });
}

bool FakeClock::isPending(const OneShotTimer* timer) const
{
    return std::any_of(m_pending.begin(), m_pending.end(), [timer](const Entry& entry) { return entry.timer == timer; });
}

void FakeClock::advance(qint64 msec)
{
    const qint64 end = m_now + qMax<qint64>(0, msec);
    for (;;) {
        // A timer's handler may start, stop or delete timers: look again after every firing.
        auto next = std::min_element(m_pending.begin(), m_pending.end(),
                                     [](const Entry& a, const Entry& b) { return a.due < b.due; });
        // min_element gives the first of equals, so timers due at the same moment fire in the
        // order they were started.
        if (next == m_pending.end() || next->due > end)
            break;
        OneShotTimer* timer = next->timer;
        // With timers due at 30 and 50, advance(100) shows 30 to the first handler; a timer it
        // starts for 40 is due at 70 and fires in this same call.
        m_now = qMax(m_now, next->due);
        // Taken out before firing, so a timer started again by its handler keeps its new entry.
        m_pending.erase(next);
        timer->fire();
    }
    m_now = end;
}
