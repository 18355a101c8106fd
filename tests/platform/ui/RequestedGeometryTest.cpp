/*
 * Plays a slow window system against RequestedGeometry: the tests request positions, hand in
 * geometry reports themselves, and check where the window is taken to be going. Until the newest
 * request is answered, reports for older ones must not change that; afterwards a reported move
 * counts.
 */
#include "RequestedGeometry.h"

#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <qpa/qplatformwindow.h>
#include <qpa/qwindowsysteminterface.h>

namespace {

// A window system that answers late: it reports now a geometry the window asked for earlier, or
// one a window manager chose.
void report(QWidget* window, const QRect& geometry)
{
    // Synchronous delivery has the report handled before this call returns, so the checks that
    // follow already see its effect.
    QWindowSystemInterface::handleGeometryChange<QWindowSystemInterface::SynchronousDelivery>(window->windowHandle(),
                                                                                              geometry);
}

class RequestedGeometryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.setWindowFlag(Qt::FramelessWindowHint);
        window.setGeometry(start);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Delivers what showing the window left in the queue, so that it cannot arrive in the
        // middle of a test.
        QWindowSystemInterface::flushWindowSystemEvents();
    }

    const QRect start{100, 100, 300, 200};
    const QRect first{140, 120, 300, 200};
    const QRect second{180, 140, 300, 200};
    QWidget window;
    // Declared after the window it points to, so it is built later and destroyed earlier.
    RequestedGeometry requested{&window};
};

TEST_F(RequestedGeometryTest, LateAnswersToEarlierStepsAreNotWhereTheWindowIsGoing)
{
    requested.request(first);
    requested.request(second);
    report(&window, first);
    EXPECT_EQ(window.geometry(), first);
    EXPECT_EQ(requested.geometry(), second);
    EXPECT_FALSE(requested.isAnswered());

    // A step back to where the late answer left the widget still reaches the window system.
    requested.request(first);
    // The widget already had this geometry from the late report, so only the platform window can
    // show that the request went through.
    EXPECT_EQ(window.windowHandle()->handle()->geometry(), first);
    EXPECT_EQ(requested.geometry(), first);

    // This answers the second request, which the step back has replaced, so the target must stay
    // at the first.
    report(&window, second);
    EXPECT_EQ(requested.geometry(), first);
    report(&window, first);
    EXPECT_TRUE(requested.isAnswered());
    EXPECT_EQ(requested.geometry(), first);
}

TEST_F(RequestedGeometryTest, OnceAnsweredAMoveByTheWindowManagerOrTheUserHolds)
{
    requested.request(second);
    QWindowSystemInterface::flushWindowSystemEvents();
    EXPECT_TRUE(QTest::qWaitFor([&] { return requested.isAnswered(); }, RequestedGeometry::kAnswerMilliseconds * 4));
    const QRect moved{20, 30, 280, 190};
    report(&window, moved);
    EXPECT_EQ(requested.geometry(), moved);
}

TEST_F(RequestedGeometryTest, AHiddenWindowIsWhereItWasAskedToBeAtOnce)
{
    window.hide();
    // No report is handed in here: for a hidden window the request alone must settle the geometry.
    requested.request(second);
    EXPECT_TRUE(requested.isAnswered());
    EXPECT_EQ(requested.geometry(), second);
    EXPECT_EQ(window.geometry(), second);
}

} // namespace
