/*
 * Installs and removes event-loop timers while remembering their references, so an owner can drop
 * all of them together. The destructor removes none, so the owner calls RemoveAllTimers before the
 * timers' data goes away.
 */
#include "CDocklingTimers.h"

#include <algorithm>

CDocklingTimers::~CDocklingTimers() = default;

carbon::Status CDocklingTimers::InstallTimer(double inFireDelay, double inInterval, carbon::EventLoopTimerProc inTimerProc,
                                             void* inTimerData, carbon::EventLoopTimerRef* outRef)
{
    carbon::EventLoopTimerRef timer = 0;
    const carbon::Status status = carbon::EventLoopTimers::install(inFireDelay, inInterval, inTimerProc, inTimerData, &timer);
    if (status == carbon::kNoErr) {
        // Only an installed timer is listed; on failure outRef keeps its old value.
        mRefs.push_back(timer);
        if (outRef)
            *outRef = timer;
    }
    return status;
}

carbon::Status CDocklingTimers::RemoveTimer(carbon::EventLoopTimerRef inRef)
{
    auto it = std::find(mRefs.begin(), mRefs.end(), inRef);
    if (it != mRefs.end())
        mRefs.erase(it);
    return carbon::EventLoopTimers::remove(inRef);
}

carbon::Status CDocklingTimers::RemoveAllTimers()
{
    carbon::Status status = carbon::kNoErr;
    for (carbon::EventLoopTimerRef timer : mRefs) {
        // Removed directly, because RemoveTimer would erase from mRefs while this loop walks it.
        status = carbon::EventLoopTimers::remove(timer);
        if (status != carbon::kNoErr)
            break;
    }
    mRefs.clear();
    return status;
}
