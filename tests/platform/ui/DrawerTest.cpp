/*
 * Checks a panel that attaches to one edge of a window, first through the pure geometry functions
 * placement() and fittingEdge(), then with real windows. An open drawer follows its window when
 * that moves, resizes, hides or shows, and drawers of the same window take account of each other's
 * place. Being open is a state apart from being visible: a drawer can be open while its window is
 * hidden. openChanged is reported during the call, whereas didOpen and didClose arrive later
 * through the event loop.
 */
#include "Drawer.h"

#include <QSignalSpy>
#include <QTest>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using Edge = Drawer::Edge;

// The window spans x 100 to 300 and y 50 to 350. A drawer 120 deep thus starts at x 300 on the
// right, 100 - 120 = -20 on the left, y 50 - 120 = -70 on top and 350 at the bottom. The offsets
// shorten it along the edge: on the sides 10 and 30 give top 60 and height 300 - 40 = 260.
TEST(DrawerPlacement, SitsAgainstItsEdgeLessTheOffsets)
{
    const QRect window(100, 50, 200, 300);
    struct Case {
        Edge edge;
        int leading, trailing;
        QRect expected;
    } cases[] = {
        {Edge::Right, 0, 0, QRect(300, 50, 120, 300)},
        {Edge::Left, 0, 0, QRect(-20, 50, 120, 300)},
        {Edge::Right, 10, 30, QRect(300, 60, 120, 260)},
        {Edge::Left, 10, 30, QRect(-20, 60, 120, 260)},
        {Edge::Top, 0, 0, QRect(100, -70, 200, 120)},
        {Edge::Bottom, 0, 0, QRect(100, 350, 200, 120)},
        {Edge::Top, 25, 5, QRect(125, -70, 170, 120)},
        {Edge::Bottom, 25, 5, QRect(125, 350, 170, 120)},
        // Offsets longer than the window leave nothing along it, never a negative size.
        {Edge::Bottom, 150, 150, QRect(250, 350, 0, 120)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.edge) << " " << c.leading << "/" << c.trailing);
        EXPECT_EQ(Drawer::placement(window, c.edge, 120, c.leading, c.trailing), c.expected);
    }
}

// With a depth of 150, the window at x 880 would need 880 + 100 + 150 = 1130 of 1000 pixels on the
// right, while the left has room from 730. The strip at y 650 would need 830 of 700 below, so it
// opens above. A window that fills the screen has room nowhere and keeps the preferred edge.
TEST(DrawerPlacement, OpensOnTheOppositeEdgeOnlyWhenThePreferredOneRunsOffTheScreen)
{
    const QRect screen(0, 0, 1000, 700);
    struct Case {
        QRect window;
        Edge preferred;
        Edge expected;
    } cases[] = {
        {QRect(400, 300, 100, 100), Edge::Right, Edge::Right},
        {QRect(880, 300, 100, 100), Edge::Right, Edge::Left},   // against the right side of the screen
        {QRect(10, 300, 100, 100), Edge::Left, Edge::Right},
        {QRect(400, 650, 100, 30), Edge::Bottom, Edge::Top},     // a strip at the bottom opens upwards
        {QRect(400, 0, 100, 30), Edge::Top, Edge::Bottom},
        {QRect(0, 0, 1000, 700), Edge::Bottom, Edge::Bottom},    // no room anywhere: as asked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.preferred) << " at " << c.window.x() << "," << c.window.y());
        EXPECT_EQ(Drawer::fittingEdge(c.window, c.preferred, 150, screen), c.expected);
    }
}

// Holds the shown window that the drawers attach to. The tests create their drawers as locals, so
// these are destroyed before the window they point to.
class DrawerTest : public ::testing::Test {
protected:
    DrawerTest()
    {
        // Room on every side of the window within the offscreen screen.
        window.setGeometry(300, 200, 200, 150);
        window.show();
    }

    // The outer rectangle with any window frame, to be compared with the window's own
    // frameGeometry() and not with its content area.
    static QRect placed(const Drawer& drawer) { return drawer.drawerWindow()->frameGeometry(); }

    QWidget window;
};

TEST_F(DrawerTest, OpensOnEachEdgeBesideItsWindowAndFollowsIt)
{
    for (Edge edge : {Edge::Left, Edge::Right, Edge::Top, Edge::Bottom}) {
        SCOPED_TRACE(int(edge));
        // Put back for each edge, since the checks below move and resize the window.
        window.setGeometry(250, 200, 200, 150);
        Drawer drawer(&window, edge);
        drawer.setContentSize(QSize(90, 60));
        drawer.setLeadingOffset(12);
        drawer.setTrailingOffset(8);
        QWidget* panel = drawer.drawerWindow();
        EXPECT_FALSE(panel->isVisible());
        drawer.open();
        ASSERT_TRUE(panel->isVisible());
        EXPECT_EQ(drawer.edge(), edge);

        // On the left and right the drawer's depth is its width; on the top and bottom it is its
        // height.
        const bool vertical = edge == Edge::Left || edge == Edge::Right;
        auto check = [&] {
            const QRect frame = window.frameGeometry();
            const QRect got = placed(drawer);
            // The content keeps its asked extent across the edge; along it the window less offsets.
            if (vertical) {
                EXPECT_EQ(drawer.contentView()->width(), 90);
                EXPECT_EQ(got.top(), frame.top() + 12);
                EXPECT_EQ(got.bottom(), frame.bottom() - 8);
                // QRect::right() is the last pixel inside, left + width - 1, so the edge beyond it
                // is right() + 1. Equal values mean that drawer and window touch without gap or
                // overlap.
                EXPECT_EQ(edge == Edge::Right ? got.left() : got.right() + 1,
                          edge == Edge::Right ? frame.right() + 1 : frame.left());
            } else {
                EXPECT_EQ(drawer.contentView()->height(), 60);
                EXPECT_EQ(got.left(), frame.left() + 12);
                EXPECT_EQ(got.right(), frame.right() - 8);
                EXPECT_EQ(edge == Edge::Bottom ? got.top() : got.bottom() + 1,
                          edge == Edge::Bottom ? frame.bottom() + 1 : frame.top());
            }
        };
        check();
        window.move(300, 220);
        // The drawer may follow only once the move has gone through the event loop, so the
        // comparison is retried. It uses the drawer's actual depth, which can include a frame
        // around the content.
        QTRY_COMPARE(placed(drawer).topLeft(), Drawer::placement(window.frameGeometry(), edge,
                                                                 vertical ? placed(drawer).width() : placed(drawer).height(),
                                                                 12, 8).topLeft());
        check();
        window.resize(260, 120);
        // The 20 is the sum of the offsets 12 and 8.
        QTRY_COMPARE(vertical ? placed(drawer).height() : placed(drawer).width(),
                     (vertical ? window.frameGeometry().height() : window.frameGeometry().width()) - 20);
        check();
        EXPECT_TRUE(drawer.contentView()->isVisible());
    }
}

TEST_F(DrawerTest, APreferredEdgeOffTheScreenOpensOnTheOtherSideUnlessAnEdgeIsNamed)
{
    const QRect screen = window.screen()->availableGeometry();
    // Leaves a few pixels at the right side of the screen, too few for a drawer 100 deep.
    window.move(screen.right() - window.frameGeometry().width() - 5, 200);
    Drawer drawer(&window, Edge::Right, 100);
    // The edge is already known before opening: edge() tells where the drawer would go, not just
    // the preference.
    EXPECT_EQ(drawer.edge(), Edge::Left);
    drawer.open();
    EXPECT_EQ(drawer.edge(), Edge::Left);
    EXPECT_EQ(placed(drawer).right() + 1, window.frameGeometry().left());

    // A drawer that is already open changes its edge without closing first.
    drawer.openOnEdge(Edge::Bottom);
    EXPECT_TRUE(drawer.isOpen());
    EXPECT_EQ(drawer.edge(), Edge::Bottom);
    EXPECT_EQ(placed(drawer).top(), window.frameGeometry().bottom() + 1);
    drawer.close();
    // The edge named in openOnEdge() no longer counts after closing; edge() goes by the preference
    // again.
    drawer.setPreferredEdge(Edge::Top);
    EXPECT_EQ(drawer.edge(), Edge::Top);
}

TEST_F(DrawerTest, HidesAndShowsWithItsWindow)
{
    Drawer drawer(&window, Drawer::Edge::Right);
    drawer.open();
    window.hide();
    EXPECT_FALSE(drawer.drawerWindow()->isVisible());
    // Hiding the window hides the panel but does not close the drawer, which is why showing the
    // window brings it back.
    EXPECT_TRUE(drawer.isOpen());
    window.show();
    EXPECT_TRUE(drawer.drawerWindow()->isVisible());
}

TEST_F(DrawerTest, OpenedWhileItsWindowIsHiddenItWaitsForTheWindow)
{
    window.hide();
    Drawer drawer(&window, Drawer::Edge::Left);
    drawer.open();
    EXPECT_TRUE(drawer.isOpen());
    EXPECT_FALSE(drawer.drawerWindow()->isVisible());
    window.show();
    EXPECT_TRUE(drawer.drawerWindow()->isVisible());
    // The place is checked as well, since the drawer was opened while its window was hidden.
    EXPECT_EQ(placed(drawer).right() + 1, window.frameGeometry().left());
}

// Four calls but two changes: toggle() opens, open() finds it open, toggle() closes and close()
// finds it closed. The calls that change nothing must not emit.
TEST_F(DrawerTest, ToggleOpenAndCloseReportEachChangeOnce)
{
    Drawer drawer(&window, Drawer::Edge::Right);
    QSignalSpy changes(&drawer, &Drawer::openChanged);
    drawer.toggle();
    drawer.open();
    drawer.toggle();
    drawer.close();
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes.at(0).at(0).toBool(), true);
    EXPECT_EQ(changes.at(1).at(0).toBool(), false);
    EXPECT_FALSE(drawer.drawerWindow()->isVisible());
}

TEST_F(DrawerTest, ClosedByTheWindowManagerItStaysShut)
{
    Drawer drawer(&window, Drawer::Edge::Right);
    drawer.open();
    QSignalSpy changes(&drawer, &Drawer::openChanged);
    // Closing the panel itself has to count as closing the drawer. If it only hid the panel, the
    // drawer would still be open and would return when the window is shown again.
    drawer.drawerWindow()->close();
    EXPECT_FALSE(drawer.isOpen());
    EXPECT_EQ(changes.count(), 1);
    window.hide();
    window.show();
    EXPECT_FALSE(drawer.drawerWindow()->isVisible());
}

TEST_F(DrawerTest, ANewContentSizeMovesAnOpenDrawer)
{
    Drawer drawer(&window, Edge::Left, 100);
    drawer.open();
    // The width that a frame adds to the content, taken from the first placement so that the test
    // holds with or without a frame.
    const int border = placed(drawer).width() - 100;
    // A left drawer uses only the width. The height of 1 is ignored, as its length comes from the
    // window.
    drawer.setContentSize(QSize(150, 1));
    EXPECT_EQ(placed(drawer).width(), 150 + border);
    EXPECT_EQ(placed(drawer).right() + 1, window.frameGeometry().left());
    EXPECT_EQ(placed(drawer).height(), window.frameGeometry().height());
}

} // namespace

namespace {

// The handler opens the drawer again from within the notice of its closing. That works only if
// close() has finished by then, so the notice is posted and not emitted directly.
TEST_F(DrawerTest, DidCloseComesFromTheEventLoopSoAHandlerCanReopen)
{
    Drawer drawer(&window, Edge::Bottom);
    int reopened = 0;
    bool insideClose = false;
    QObject::connect(&drawer, &Drawer::didClose, &drawer, [&]() {
        // Never delivered while close() is still running.
        EXPECT_FALSE(insideClose);
        ++reopened;
        drawer.openOnEdge(Edge::Top);
    });
    QSignalSpy opened(&drawer, &Drawer::didOpen);
    drawer.open();
    // Delivers the posted didOpen, so that it cannot be cancelled by the close() below.
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(opened.count(), 1);

    insideClose = true;
    drawer.close();
    insideClose = false;
    // close() has returned and the drawer is shut, yet the handler has not run, as nothing has
    // delivered posted events since.
    EXPECT_EQ(reopened, 0);
    EXPECT_FALSE(drawer.isOpen());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(reopened, 1);
    EXPECT_TRUE(drawer.isOpen());
    EXPECT_EQ(drawer.edge(), Edge::Top);
    // Reopening in the handler posts a didOpen of its own; this call delivers it if the one above
    // has not.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(opened.count(), 2);
}

TEST_F(DrawerTest, AChangeUndoneBeforeItsNoticeSendsNone)
{
    Drawer drawer(&window, Edge::Right);
    QSignalSpy opened(&drawer, &Drawer::didOpen);
    QSignalSpy closed(&drawer, &Drawer::didClose);
    drawer.open();
    drawer.close();
    // Both changes happen before any notice is delivered. The opening is dropped because the
    // drawer is shut again by then, and the closing is still told once.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(opened.count(), 0);
    EXPECT_EQ(closed.count(), 1);
}

} // namespace

namespace {

// The last argument is the depth already taken on that edge, which is added before the drawer's
// own. On the left this gives 100 - 80 - 120 = -100, on the right 300 + 80 = 380, on top 50 - 80 -
// 120 = -150 and at the bottom 350 + 80 = 430.
TEST(DrawerPlacement, ADrawerBeyondOthersOnItsEdgeLiesPastThem)
{
    const QRect window(100, 50, 200, 300);
    EXPECT_EQ(Drawer::placement(window, Edge::Left, 120, 0, 0, 80), QRect(-100, 50, 120, 300));
    EXPECT_EQ(Drawer::placement(window, Edge::Right, 120, 10, 30, 80), QRect(380, 60, 120, 260));
    EXPECT_EQ(Drawer::placement(window, Edge::Top, 120, 0, 0, 80), QRect(100, -150, 200, 120));
    EXPECT_EQ(Drawer::placement(window, Edge::Bottom, 120, 0, 0, 80), QRect(100, 430, 200, 120));
}

TEST(DrawerPlacement, AnEdgeOfItsOwnComesFirstThenOneItSharesThenTheLeastOffTheScreen)
{
    const QRect screen(0, 0, 1000, 700);
    const auto on = [](Edge edge, int depth) {
        // Starts with all depths at zero, meaning nothing is open there; the edge's numeric value
        // is the index.
        Drawer::EdgeDepths taken{};
        taken[size_t(edge)] = depth;
        return taken;
    };
    // A free edge with room comes before a shared one with room: at x 300 with 150 taken on the
    // left, a second drawer would just fit there (300 - 150 - 150 = 0), yet the right is chosen.
    // At x 10 the left has no room, so the right is shared, ending at 110 + 150 + 150 = 410.
    struct Case {
        const char* what;
        QRect window;
        Edge preferred;
        Drawer::EdgeDepths taken;
        Edge expected;
    } cases[] = {
        {"both sides free", QRect(400, 300, 100, 100), Edge::Left, {}, Edge::Left},
        {"its side taken, the other free", QRect(400, 300, 100, 100), Edge::Right, on(Edge::Right, 150), Edge::Left},
        {"room beyond the other, yet a side of its own", QRect(300, 300, 100, 100), Edge::Left, on(Edge::Left, 150),
         Edge::Right},
        {"at the left screen edge, the other already right", QRect(10, 300, 100, 100), Edge::Left,
         on(Edge::Right, 150), Edge::Right},
        {"at the right screen edge, the other already left", QRect(880, 300, 100, 100), Edge::Right,
         on(Edge::Left, 150), Edge::Left},
        {"at the left screen edge, the other right and less room beyond it than on the left", QRect(10, 300, 700, 100),
         Edge::Left, on(Edge::Right, 300), Edge::Left},
        {"at the left screen edge, the other right and more room beyond it than on the left", QRect(10, 300, 600, 100),
         Edge::Left, on(Edge::Right, 300), Edge::Right},
        {"at the top, the other below", QRect(400, 0, 100, 30), Edge::Top, on(Edge::Bottom, 150), Edge::Bottom},
        {"at the bottom, the other above", QRect(400, 670, 100, 30), Edge::Bottom, on(Edge::Top, 150), Edge::Top},
        {"no room on either side: the side it leaves least of", QRect(100, 300, 800, 100), Edge::Left,
         on(Edge::Left, 100), Edge::Right},
    };
    // When neither side has room, the smaller overrun decides. At x 10 the left overruns by 140. A
    // window 700 wide with 300 taken on the right ends at 1160, over by 160, so the left stays; at
    // 600 wide it ends at 1060, over by 60, so the right wins. In the last case the left is over
    // by 150 and the right by 50.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Drawer::fittingEdge(c.window, c.preferred, 150, screen, c.taken), c.expected);
    }
}

// Two drawers of one window, left and right by preference, opened in either order with the window
// against each edge of the screen and in its middle: neither covers the other or the window, both
// stay on the screen and against the window or each other, and the outer one closes up when the
// inner one shuts.
TEST_F(DrawerTest, TwoDrawersOfAWindowNeverCoverEachOtherOrLeaveTheScreen)
{
    const QRect screen = window.screen()->availableGeometry();
    window.resize(200, 150);
    // The positions below are worked out from the frame, because move() places the frame's corner
    // and not the content's.
    const QSize size = window.frameGeometry().size();
    struct Position {
        const char* what;
        // The top left corner of the frame. At the right and bottom it is right() + 1 or bottom()
        // + 1 less the size, which puts the last pixel of the frame on the last pixel of the
        // screen.
        QPoint at;
    } positions[] = {
        {"middle", screen.center() - QPoint(size.width() / 2, size.height() / 2)},
        {"left edge", QPoint(screen.left(), screen.center().y())},
        {"right edge", QPoint(screen.right() + 1 - size.width(), screen.center().y())},
        {"top edge", QPoint(screen.center().x(), screen.top())},
        {"bottom edge", QPoint(screen.center().x(), screen.bottom() + 1 - size.height())},
        {"top left corner", screen.topLeft()},
        {"bottom right corner", screen.bottomRight() + QPoint(1, 1) - QPoint(size.width(), size.height())},
    };
    for (const Position& position : positions) {
        for (bool leftFirst : {true, false}) {
            SCOPED_TRACE(testing::Message() << position.what << (leftFirst ? ", left first" : ", right first"));
            window.move(position.at);
            // Both drawers are created anew for each position and order, so no depth or edge
            // carries over. Their depths differ, 100 and 120, so that a mix-up of the two would
            // show.
            Drawer left(&window, Edge::Left, 100);
            Drawer right(&window, Edge::Right, 120);
            Drawer& first = leftFirst ? left : right;
            Drawer& second = leftFirst ? right : left;
            first.open();
            // By now the first drawer has its place, so the second has to find an edge of its own
            // or lie beyond the first.
            second.open();
            const QRect frame = window.frameGeometry();
            const QRect firstFrame = placed(first);
            const QRect secondFrame = placed(second);
            EXPECT_FALSE(firstFrame.intersects(secondFrame)) << "the drawers cover each other";
            for (const QRect& drawer : {firstFrame, secondFrame}) {
                EXPECT_FALSE(drawer.intersects(frame)) << "a drawer covers the window";
                EXPECT_TRUE(screen.contains(drawer)) << "a drawer leaves the screen";
                EXPECT_EQ(drawer.top(), frame.top());
                EXPECT_EQ(drawer.height(), frame.height());
            }
            EXPECT_TRUE(firstFrame.left() == frame.right() + 1 || firstFrame.right() + 1 == frame.left());
            // The second may touch either the window or the first drawer, depending on whether
            // they share a side.
            EXPECT_TRUE(secondFrame.left() == frame.right() + 1 || secondFrame.right() + 1 == frame.left()
                        || secondFrame.left() == firstFrame.right() + 1 || secondFrame.right() + 1 == firstFrame.left());

            first.close();
            // Read straight after close() with no events processed, so the remaining drawer has to
            // move within that call.
            const QRect closedUp = placed(second);
            EXPECT_TRUE(closedUp.left() == frame.right() + 1 || closedUp.right() + 1 == frame.left())
                << "the outer drawer stays apart from the window";
            EXPECT_TRUE(screen.contains(closedUp));
            // The drawer that was there first now returns as the later one and has to fit in
            // around the other.
            first.open();
            EXPECT_FALSE(placed(first).intersects(placed(second)));
            EXPECT_TRUE(screen.contains(placed(first)));
        }
    }
}

// A drawer whose edge is named lies beyond one already open there rather than under it.
TEST_F(DrawerTest, ADrawerOpenedOnANamedEdgeLiesBeyondTheOneThere)
{
    window.move(300, 200);
    Drawer inner(&window, Edge::Bottom, 60);
    // It prefers the top, so it can only end up below because openOnEdge() names that edge.
    Drawer outer(&window, Edge::Top, 40);
    inner.open();
    outer.openOnEdge(Edge::Bottom);
    EXPECT_EQ(placed(outer).top(), placed(inner).bottom() + 1);
    // A bottom drawer uses only the height. Going from 60 to 80 has to push the outer one down at
    // once, as no events are processed before the check.
    inner.setContentSize(QSize(1, 80));
    EXPECT_EQ(placed(outer).top(), placed(inner).bottom() + 1) << "a deeper inner drawer pushes it out";
    // Closed through its panel, as a window manager would do it, which must free the space just as
    // close() does.
    inner.drawerWindow()->close();
    EXPECT_EQ(placed(outer).top(), window.frameGeometry().bottom() + 1);
}

} // namespace
