#pragma once

#include "EventLoopTimers.h"

#include <vector>

// The event-loop timers a dockling object installed.
class CDocklingTimers
{
public:
    CDocklingTimers() = default;
    virtual ~CDocklingTimers();

    // Seconds; an interval of 0 fires once.
    carbon::Status InstallTimer(double inFireDelay, double inInterval, carbon::EventLoopTimerProc inTimerProc,
                                void* inTimerData, carbon::EventLoopTimerRef* outRef = nullptr);
    // Takes the timer off the list when it is there and off the event loop in any case.
    carbon::Status RemoveTimer(carbon::EventLoopTimerRef inRef);
    // Removes the listed timers in order until one removal fails, then empties the list anyway;
    // returns the last status.
    carbon::Status RemoveAllTimers();

    size_t TimerCount() const { return mRefs.size(); }

private:
    std::vector<carbon::EventLoopTimerRef> mRefs;
};
