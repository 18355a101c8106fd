/*
 * Checks how Qt signals and events on widgets reach carbon handlers registered through
 * CDocklingEvents. The handlers are plain functions that get a pointer to a recorder on the test's
 * stack, Log or Seen, and note there what they were called with. The status a handler returns
 * steers the rest: kNoErr ends the search, while kEventNotHandledErr lets an older handler, or for
 * commands the window and then the application, have its turn. Recorders are declared before the
 * CDocklingEvents that refers to them, so they are destroyed after it.
 */
#include "CDocklingEvents.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// One "id:kind" entry per call, in calling order, so a single comparison checks who ran, for what
// and in which order.
struct Log
{
    QStringList calls;
};

// Id and answer are template arguments because a handler is a bare function pointer and its data
// pointer is taken up by the log. Each instantiation is thus a separate function: handler 2 called
// for a control hit, kind 1, logs "2:1".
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
    // Handlers are kept per target, so a second lookup must give the same object for later
    // registrations to join the same list.
    ASSERT_EQ(carbon::EventTarget::of(button), target) << "one target per control";
    ASSERT_EQ(events.RegisterHandler(target, handler<1, carbon::kNoErr>, &log, 1, hit), carbon::kNoErr);
    ASSERT_EQ(events.RegisterHandler(target, handler<2, carbon::kEventNotHandledErr>, &log, 1, hit), carbon::kNoErr);
    ASSERT_EQ(events.RegisterHandler(target, handler<3, carbon::kNoErr>, &log, 1, close), carbon::kNoErr);
    // A null target and an empty kind list are both refused, and neither adds to the count checked
    // below.
    EXPECT_EQ(events.RegisterHandler(nullptr, handler<4, carbon::kNoErr>, &log, 1, hit), carbon::kParamErr);
    EXPECT_EQ(events.RegisterHandler(target, handler<4, carbon::kNoErr>, &log, 0, hit), carbon::kParamErr);
    EXPECT_EQ(events.HandlerCount(), 3u);

    QTest::mouseClick(button, Qt::LeftButton);
    // Handler 2 is newer and runs first, but declines, so handler 1 gets the click. In the
    // opposite order handler 1 would end the search and the log would hold "1:1" alone. Handler 3
    // waits for a close and stays silent.
    EXPECT_EQ(log.calls, QStringList({"2:1", "1:1"}));

    events.RemoveAllHandlers();
    EXPECT_EQ(events.HandlerCount(), 0u);
    // Checked on the target as well, since an emptied list in events alone would leave the
    // handlers still being called.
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
    // The count passed to RegisterHandler must match this array's length. Two kinds are
    // registered, yet one close makes one call.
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
    // Kept outside the block so that it outlives the window. Destroying the window takes its
    // handlers along, so the reference then names nothing and removal must report that.
    carbon::EventHandlerRef ref = 0;
    {
        QWidget window;
        carbon::EventTarget::of(&window)->installHandler(handler<1, carbon::kNoErr>, &log, {carbon::kEventWindowClose}, &ref);
    }
    EXPECT_EQ(carbon::EventTarget::removeHandler(ref), carbon::kParamErr);
}

// Every event a handler saw, with its parameters.
struct Seen
{
    QList<carbon::Event> events;
    // Read at every call, so a test can change the answer between events without registering
    // again.
    carbon::Status answer = carbon::kNoErr;
    // Static, to fit the handler's function type; the object comes back through data. Events are
    // stored as copies, so they can be examined after dispatch has ended.
    static carbon::Status record(carbon::EventHandlerCall*, const carbon::Event& event, void* data)
    {
        auto* self = static_cast<Seen*>(data);
        self->events.append(event);
        return self->answer;
    }
};

TEST(CarbonEvents, ValueChangesCarryTheControlsValueAndTrackingIsPassedOn)
{
    QWidget window;
    auto* slider = new QSlider(Qt::Horizontal, &window);
    // Needed before setValue(172): a slider's default maximum of 99 would clamp it.
    slider->setRange(0, 256);
    auto* mute = new QCheckBox("Mute", &window);
    Seen values, checks, tracking;
    CDocklingEvents events;
    const carbon::EventKind changed[] = {carbon::kEventControlValueFieldChanged};
    const carbon::EventKind track[] = {carbon::kEventControlTrack};
    events.RegisterHandler(carbon::EventTarget::of(slider), Seen::record, &values, 1, changed);
    events.RegisterHandler(carbon::EventTarget::of(mute), Seen::record, &checks, 1, changed);
    // The older handler answers; the newer one passes the event on and answers with its result.
    events.RegisterHandler(carbon::EventTarget::of(slider), Seen::record, &tracking, 1, track);
    // Static so that the lambda can count without a capture; one with captures would not convert
    // to a function pointer.
    static int passes = 0;
    const auto passOn = [](carbon::EventHandlerCall* call, const carbon::Event& event, void*) {
        ++passes;
        return carbon::EventTarget::callNextHandler(call, event);
    };
    events.RegisterHandler(carbon::EventTarget::of(slider), passOn, nullptr, 1, track);

    // One change of the slider gives one event with 172. The check box is clicked on and off,
    // which arrives as the values 1 and 0.
    slider->setValue(172);
    mute->click();
    mute->click();
    ASSERT_EQ(values.events.size(), 1);
    EXPECT_EQ(values.events[0].controlValue, 172);
    EXPECT_EQ(values.events[0].target, slider);
    ASSERT_EQ(checks.events.size(), 2);
    EXPECT_EQ(checks.events[0].controlValue, 1);
    EXPECT_EQ(checks.events[1].controlValue, 0);

    tracking.answer = 7;
    // Emitting the signal starts tracking without a simulated mouse. passOn runs first, being
    // newer, and calls record, whose 7 becomes its own answer. If dispatch then ran the older
    // handler as well, tracking would hold two events. The count of 1 also shows that the earlier
    // setValue did not reach the tracking handlers.
    emit slider->sliderPressed();
    EXPECT_EQ(passes, 1);
    ASSERT_EQ(tracking.events.size(), 1) << "called once, through the pass";
    EXPECT_EQ(tracking.events[0].controlValue, 172);
    EXPECT_EQ(carbon::EventTarget::callNextHandler(nullptr, tracking.events[0]), carbon::kParamErr);
    events.RemoveAllHandlers();
}

TEST(CarbonEvents, CommandsGoFromTheControlToItsWindowThenTheApplication)
{
    QWidget window;
    auto* quit = new QPushButton("Quit", &window);
    // The property may be text or a number: "quit" arrives as its four-character code, while 7
    // below arrives as plain 7.
    quit->setProperty("commandID", "quit");
    auto* numbered = new QPushButton("Seven", &window);
    numbered->setProperty("commandID", 7);
    Seen atControl, atWindow, atApplication;
    // Control and window both decline, so one click on quit is recorded at all three levels.
    atControl.answer = carbon::kEventNotHandledErr;
    atWindow.answer = carbon::kEventNotHandledErr;
    CDocklingEvents events;
    const carbon::EventKind command[] = {carbon::kEventCommandProcess};
    events.RegisterHandler(carbon::EventTarget::of(quit), Seen::record, &atControl, 1, command);
    events.RegisterHandler(carbon::EventTarget::of(&window), Seen::record, &atWindow, 1, command);
    events.RegisterHandler(carbon::EventTarget::application(), Seen::record, &atApplication, 1, command);

    QTest::mouseClick(quit, Qt::LeftButton);
    ASSERT_EQ(atControl.events.size(), 1);
    EXPECT_EQ(atControl.events[0].commandID, carbon::fourCC("quit"));
    ASSERT_EQ(atWindow.events.size(), 1);
    ASSERT_EQ(atApplication.events.size(), 1);
    EXPECT_EQ(atApplication.events[0].commandID, carbon::fourCC("quit"));

    // Now the window accepts. The second button has no handler of its own, so its command is first
    // seen at the window and ends there, leaving the application with the one event from before.
    atWindow.answer = carbon::kNoErr;
    QTest::mouseClick(numbered, Qt::LeftButton);
    ASSERT_EQ(atWindow.events.size(), 2);
    EXPECT_EQ(atWindow.events[1].commandID, 7u);
    EXPECT_EQ(atApplication.events.size(), 1) << "the window handled it";
    events.RemoveAllHandlers();
}

TEST(CarbonEvents, MouseEventsCarryTheGlobalPositionAndWheelSteps)
{
    QWidget window;
    window.resize(200, 100);
    window.show();
    Seen mouse, application;
    CDocklingEvents events;
    const carbon::EventKind kinds[] = {carbon::kEventMouseDown, carbon::kEventMouseDragged, carbon::kEventMouseUp,
                                       carbon::kEventMouseWheelMoved};
    events.RegisterHandler(carbon::EventTarget::of(&window), Seen::record, &mouse, 4, kinds);
    application.answer = carbon::kEventNotHandledErr;
    events.RegisterHandler(carbon::EventTarget::application(), Seen::record, &application, 4, kinds);

    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(10, 20));
    // Built by hand as a move with the left button held: no button changes during a move, so it is
    // named in the held buttons and not as the cause.
    QMouseEvent drag(QEvent::MouseMove, QPointF(30, 40), window.mapToGlobal(QPointF(30, 40)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drag);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(30, 40));
    ASSERT_EQ(mouse.events.size(), 3);
    EXPECT_EQ(mouse.events[0].kind, carbon::kEventMouseDown);
    EXPECT_EQ(mouse.events[0].mouseLocation, window.mapToGlobal(QPoint(10, 20)));
    EXPECT_EQ(mouse.events[0].mouseButton, Qt::LeftButton);
    EXPECT_EQ(mouse.events[1].kind, carbon::kEventMouseDragged);
    EXPECT_EQ(mouse.events[1].mouseLocation, window.mapToGlobal(QPoint(30, 40)));
    EXPECT_EQ(mouse.events[2].kind, carbon::kEventMouseUp);

    // Whole notches are steps; half notches add up; the larger axis counts.
    const auto wheel = [&](QPoint angle) {
        QWheelEvent event(QPointF(5, 5), window.mapToGlobal(QPointF(5, 5)), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&window, &event);
    };
    mouse.events.clear();
    // A notch is 120 units. 240 gives 2 steps; the first -60 is held back without an event and the
    // second completes -1; -120 sideways gives -1 on the X axis. Four wheel events thus make three
    // carbon events.
    wheel({0, 240});
    wheel({0, -60});
    wheel({0, -60});
    wheel({-120, 0});
    ASSERT_EQ(mouse.events.size(), 3);
    EXPECT_EQ(mouse.events[0].wheelDelta, 2);
    EXPECT_EQ(mouse.events[0].wheelAxis, carbon::WheelAxis::Y);
    EXPECT_EQ(mouse.events[1].wheelDelta, -1);
    EXPECT_EQ(mouse.events[2].wheelDelta, -1);
    EXPECT_EQ(mouse.events[2].wheelAxis, carbon::WheelAxis::X);
    EXPECT_EQ(mouse.events[2].mouseLocation, window.mapToGlobal(QPoint(5, 5)));

    // The window's handler answers kNoErr, which would stop a command, but wheel steps reach the
    // application all the same. Its list was not cleared and also takes the button kinds, so wheel
    // events are counted by kind.
    int wheelsAtApplication = 0;
    for (const carbon::Event& e : application.events)
        wheelsAtApplication += e.kind == carbon::kEventMouseWheelMoved;
    EXPECT_EQ(wheelsAtApplication, 3) << "the application sees every step, once";
    events.RemoveAllHandlers();
}

} // namespace
