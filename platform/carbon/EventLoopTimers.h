#pragma once

#include "CarbonTypes.h"

#include <cstdint>

// Timers on the current thread's event loop (Qt timers), as the Carbon docklings install them:
// a first fire after a delay, then every interval (0 for a timer that fires once). A timer stays
// installed, fired or not, until it is removed. Main thread only.
namespace carbon {

using EventLoopTimerRef = uint64_t; // 0 is no timer
using EventLoopTimerProc = void (*)(EventLoopTimerRef timer, void* userData);

namespace EventLoopTimers {

// Delays and intervals in seconds; negative ones count as 0.
Status install(double fireDelay, double interval, EventLoopTimerProc proc, void* userData, EventLoopTimerRef* out);
// kParamErr for a timer that is not installed.
Status remove(EventLoopTimerRef timer);
bool isInstalled(EventLoopTimerRef timer);
int installedCount();

} // namespace EventLoopTimers
} // namespace carbon
