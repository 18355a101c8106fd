/*
 * Checks CDocklingTimers while qWait and qWaitFor process events so that timers can fire. The
 * shared callback adds one to the int it gets as data, which makes firings countable. The tests
 * look at two records, the object's own list through TimerCount and the event loop's through
 * isInstalled, because a timer can be in one and not in the other.
 */
#include "CDocklingTimers.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

void count(carbon::EventLoopTimerRef, void* data)
{
    ++*static_cast<int*>(data);
}

TEST(CDocklingTimers, OneShotFiresOnceAndRepeatingKeepsFiring)
{
    CDocklingTimers timers;
    int once = 0;
    int repeating = 0;
    carbon::EventLoopTimerRef onceRef = 0;
    ASSERT_EQ(timers.InstallTimer(0.0, 0.0, count, &once, &onceRef), carbon::kNoErr);
    ASSERT_EQ(timers.InstallTimer(0.0, 0.01, count, &repeating), carbon::kNoErr);
    EXPECT_NE(onceRef, 0u);
    // Three rounds of the repeating timer leave time for a second firing of the one-shot to show
    // up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return repeating >= 3; }, 5000));
    EXPECT_EQ(once, 1);
    EXPECT_TRUE(carbon::EventLoopTimers::isInstalled(onceRef)) << "a fired one-shot stays installed until removed";
    EXPECT_EQ(timers.RemoveAllTimers(), carbon::kNoErr);
    const int seen = repeating;
    // Five periods of 10 ms, enough for a timer that survived the removal to be noticed.
    QTest::qWait(50);
    EXPECT_EQ(repeating, seen) << "removed timers no longer fire";
}

TEST(CDocklingTimers, RemoveTimerOfAnUnlistedTimerStillRemovesItFromTheEventLoop)
{
    CDocklingTimers timers;
    int fired = 0;
    carbon::EventLoopTimerRef stranger = 0;
    // Installed straight into the event loop, so the list in timers knows nothing of it.
    ASSERT_EQ(carbon::EventLoopTimers::install(0.02, 0.02, count, &fired, &stranger), carbon::kNoErr);

    EXPECT_EQ(timers.RemoveTimer(stranger), carbon::kNoErr);
    EXPECT_FALSE(carbon::EventLoopTimers::isInstalled(stranger));
    QTest::qWait(60);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(timers.RemoveTimer(stranger), carbon::kParamErr) << "nothing left to remove";
}

TEST(CDocklingTimers, RemoveAllTimersStopsAtTheFirstFailureButEmptiesTheList)
{
    CDocklingTimers timers;
    int fired = 0;
    carbon::EventLoopTimerRef first = 0, second = 0, third = 0;
    // Ten seconds keeps these timers from firing during the test, which is about the bookkeeping.
    timers.InstallTimer(10, 10, count, &fired, &first);
    timers.InstallTimer(10, 10, count, &fired, &second);
    timers.InstallTimer(10, 10, count, &fired, &third);
    // Removed behind the list's back: its removal will fail.
    ASSERT_EQ(carbon::EventLoopTimers::remove(second), carbon::kNoErr);

    EXPECT_EQ(timers.RemoveAllTimers(), carbon::kParamErr);
    EXPECT_EQ(timers.TimerCount(), 0u);
    EXPECT_FALSE(carbon::EventLoopTimers::isInstalled(first));
    EXPECT_TRUE(carbon::EventLoopTimers::isInstalled(third)) << "removal stopped at the failure";
    EXPECT_EQ(timers.RemoveAllTimers(), carbon::kNoErr) << "an empty list";
    // The list no longer holds third, and its data points at a local variable, so it is removed by
    // hand before the test returns.
    carbon::EventLoopTimers::remove(third);
}

TEST(CDocklingTimers, TimerMayRemoveItselfFromItsCallback)
{
    struct State
    {
        CDocklingTimers* timers;
        carbon::EventLoopTimerRef ref = 0;
        int fired = 0;
    } state;
    CDocklingTimers timers;
    state.timers = &timers;
    timers.InstallTimer(0, 0.005, [](carbon::EventLoopTimerRef ref, void* data) {
        auto* s = static_cast<State*>(data);
        ++s->fired;
        s->timers->RemoveTimer(ref);
    }, &state, &state.ref);
    // Ten periods of 5 ms: a count of 1 shows that the removal inside the callback took effect.
    QTest::qWait(50);
    EXPECT_EQ(state.fired, 1);
    EXPECT_EQ(timers.TimerCount(), 0u);
}

} // namespace
