#include "CDocklingEvents.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Log
{
    QStringList calls;
};

template <int Id, carbon::Status Result>
carbon::Status handler(carbon::EventHandlerCall*, const carbon::Event& event, void* data)
{
    static_cast<Log*>(data)->calls << QStringLiteral("%1:%2").arg(Id).arg(event.kind.kind);
    return Result;
}

TEST(CDocklingEvents, HandlersRunNewestFirstUntilOneHandlesTheEvent)
{
    QWidget window;
    auto* button = new QPushButton("Go", &window);
    Log log;
    CDocklingEvents events;
    const carbon::EventKind hit[] = {carbon::kEventControlHit};
    const carbon::EventKind close[] = {carbon::kEventWindowClose};
    carbon::EventTarget* target = carbon::EventTarget::of(button);
    ASSERT_EQ(carbon::EventTarget::of(button), target) << "one target per control";
    ASSERT_EQ(events.RegisterHandler(target, handler<1, carbon::kNoErr>, &log, 1, hit), carbon::kNoErr);
    ASSERT_EQ(events.RegisterHandler(target, handler<2, carbon::kEventNotHandledErr>, &log, 1, hit), carbon::kNoErr);
    ASSERT_EQ(events.RegisterHandler(target, handler<3, carbon::kNoErr>, &log, 1, close), carbon::kNoErr);
    EXPECT_EQ(events.RegisterHandler(nullptr, handler<4, carbon::kNoErr>, &log, 1, hit), carbon::kParamErr);
    EXPECT_EQ(events.RegisterHandler(target, handler<4, carbon::kNoErr>, &log, 0, hit), carbon::kParamErr);
    EXPECT_EQ(events.HandlerCount(), 3u);

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(log.calls, QStringList({"2:1", "1:1"}));

    events.RemoveAllHandlers();
    EXPECT_EQ(events.HandlerCount(), 0u);
    EXPECT_EQ(target->handlerCount(), 0);
    log.calls.clear();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(log.calls.isEmpty());
}

TEST(CDocklingEvents, AHandledCloseKeepsTheWindowOpen)
{
    QWidget window;
    window.show();
    Log log;
    CDocklingEvents events;
    const carbon::EventKind close[] = {carbon::kEventWindowCloseAll, carbon::kEventWindowClose};
    events.RegisterHandler(carbon::EventTarget::of(&window), handler<1, carbon::kNoErr>, &log, 2, close);
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(log.calls, QStringList{"1:72"});

    events.RemoveAllHandlers();
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
}

TEST(CDocklingEvents, RemovingAHandlerWhoseTargetIsGoneFails)
{
    Log log;
    carbon::EventHandlerRef ref = 0;
    {
        QWidget window;
        carbon::EventTarget::of(&window)->installHandler(handler<1, carbon::kNoErr>, &log, {carbon::kEventWindowClose}, &ref);
    }
    EXPECT_EQ(carbon::EventTarget::removeHandler(ref), carbon::kParamErr);
}

} // namespace
