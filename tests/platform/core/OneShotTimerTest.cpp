/*
 * Checks one-shot timers against a clock that moves only when the test advances it, so no real
 * waiting is involved. Both tests create the FakeClock before any timer.
 */
#include "OneShotTimer.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(OneShotTimerTest, OnAFakeClockATimerFiresOnceWhenItsTimeHasComeAndRestartsFromNow)
{
    FakeClock clock;
    OneShotTimer timer;
    QSignalSpy fired(&timer, &OneShotTimer::timeout);
    timer.start(10000);
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), 10000);
    clock.advance(9999);
    EXPECT_EQ(fired.count(), 0);
    // Started again, it counts from now.
    timer.start(10000);
    // By now 19998 have passed since the first start, so silence shows that the restart replaced
    // the first deadline.
    clock.advance(9999);
    EXPECT_EQ(fired.count(), 0);
    clock.advance(1);
    EXPECT_EQ(fired.count(), 1);
    EXPECT_FALSE(timer.isActive());
    clock.advance(60000);
    EXPECT_EQ(fired.count(), 1);
}

TEST(OneShotTimerTest, AStoppedOrDeletedTimerNeverFiresAndHandlersMayStartOthers)
{
    FakeClock clock;
    OneShotTimer stopped;
    QSignalSpy stoppedFired(&stopped, &OneShotTimer::timeout);
    stopped.start(100);
    stopped.stop();
    EXPECT_FALSE(stopped.isActive());

    auto deleted = std::make_unique<OneShotTimer>();
    deleted->start(100);
    deleted.reset();

    OneShotTimer first;
    OneShotTimer second;
    QList<qint64> times;
    QObject::connect(&first, &OneShotTimer::timeout, [&] {
        times << clock.now();
        second.start(50);
    });
    QObject::connect(&second, &OneShotTimer::timeout, [&] { times << clock.now(); });
    first.start(200);
    // One advance passes both deadlines. The handler at 200 starts the second timer for 50, due at
    // 250, and now() in a handler gives the deadline, not 1000.
    clock.advance(1000);
    EXPECT_EQ(stoppedFired.count(), 0);
    EXPECT_EQ(times, QList<qint64>({200, 250}));
    EXPECT_EQ(clock.now(), 1000);
}

} // namespace
