/*
 * Runs callbacks from heap-allocated QTimers that are known to callers by number. The table maps
 * each number to its timer from install until remove, so a one-shot timer that has fired still
 * counts as installed and still has to be removed.
 */
#include "EventLoopTimers.h"

#include <QTimer>

#include <cmath>
#include <map>

namespace carbon::EventLoopTimers {

namespace {

struct Installed
{
    QTimer* timer;
};

std::map<EventLoopTimerRef, Installed>& table()
{
    static std::map<EventLoopTimerRef, Installed> timers;
    return timers;
}

int milliseconds(double seconds)
{
    if (!(seconds > 0))
        return 0;
    // Rounds to the nearest millisecond, so 0.0125 s gives 13, and caps long delays at INT32_MAX
    // before the cast to int.
    return int(std::min(seconds * 1000.0 + 0.5, double(INT32_MAX)));
}

} // namespace

Status install(double fireDelay, double interval, EventLoopTimerProc proc, void* userData, EventLoopTimerRef* out)
{
    if (!proc)
        return kParamErr;
    static EventLoopTimerRef next = 0;
    const EventLoopTimerRef ref = ++next;
    auto* timer = new QTimer;
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(true);
    timer->setInterval(milliseconds(fireDelay));
    // An interval below a millisecond would spin the event loop.
    const int repeat = interval > 0 ? std::max(1, milliseconds(interval)) : 0;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, ref, proc, userData, repeat] {
        // The first timeout switches to the repeat interval: delay 0.5 and interval 2 fire at 500
        // ms, then every 2000 ms. This comes before proc, because a restart afterwards would
        // revive a timer that proc had just removed.
        if (repeat > 0 && timer->isSingleShot()) {
            timer->setSingleShot(false);
            timer->start(repeat);
        }
        proc(ref, userData);
    });
    table().emplace(ref, Installed{timer});
    timer->start();
    if (out)
        *out = ref;
    return kNoErr;
}

Status remove(EventLoopTimerRef ref)
{
    auto it = table().find(ref);
    if (it == table().end())
        return kParamErr;
    QTimer* timer = it->second.timer;
    table().erase(it);
    timer->stop();
    // It may be the timer whose callback is running right now.
    timer->deleteLater();
    return kNoErr;
}

bool isInstalled(EventLoopTimerRef ref)
{
    return table().count(ref) != 0;
}

int installedCount()
{
    return int(table().size());
}

} // namespace carbon::EventLoopTimers
