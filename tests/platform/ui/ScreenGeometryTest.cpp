#include "ScreenGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(ScreenGeometry, TurnsRectanglesOverBetweenTheTwoOrigins)
{
    const QRect screen(0, 0, 1280, 800);
    struct Case {
        QRectF bottomLeft;
        QRect topLeft;
    } cases[] = {
        {QRectF(0, 0, 100, 50), QRect(0, 750, 100, 50)},       // the lower left corner
        {QRectF(0, 770, 1280, 30), QRect(0, 0, 1280, 30)},     // a strip along the top
        {QRectF(1195, 100, 85, 260), QRect(1195, 440, 85, 260)},
        {QRectF(-30, -10, 40, 20), QRect(-30, 790, 40, 20)},   // partly off the screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bottomLeft.x() << "," << c.bottomLeft.y());
        EXPECT_EQ(ScreenGeometry::toQt(c.bottomLeft, screen), c.topLeft);
        EXPECT_EQ(ScreenGeometry::fromQt(c.topLeft, screen), c.bottomLeft);
    }
    // A main screen that does not start at Qt's origin.
    EXPECT_EQ(ScreenGeometry::toQt(QRectF(10, 0, 10, 10), QRect(100, 50, 400, 300)), QRect(110, 340, 10, 10));
    // Fractions round to the nearest pixel.
    EXPECT_EQ(ScreenGeometry::toQt(QRectF(10.4, 0.6, 10.5, 10), screen), QRect(10, 789, 11, 10));
    // Views inside a superview turn over the same way.
    EXPECT_EQ(ScreenGeometry::flippedOrigin(QPointF(188, 221), 25, 264), QPointF(188, 18));
}

TEST(ScreenGeometry, WindowsArePlacedAndReadInTheBottomLeftForm)
{
    const QRectF screen = ScreenGeometry::mainScreenFrame();
    ASSERT_EQ(screen.topLeft(), QPointF(0, 0));
    ASSERT_EQ(screen.size(), QSizeF(QGuiApplication::primaryScreen()->geometry().size()));

    QWidget window;
    window.show();
    // Pinned to the top right corner of the screen, as the strip skins sit.
    const QRectF wanted(screen.width() - 85, screen.height() - 260, 85, 260);
    ScreenGeometry::setFrame(&window, wanted);
    EXPECT_EQ(ScreenGeometry::frame(&window), wanted);
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(int(screen.width()) - 85, 0));

    ScreenGeometry::setFrameOrigin(&window, QPointF(0, 0));
    EXPECT_EQ(ScreenGeometry::frame(&window), QRectF(0, 0, 85, 260));
    EXPECT_EQ(window.frameGeometry().bottom(), int(screen.height()) - 1);
    EXPECT_TRUE(ScreenGeometry::mainScreenVisibleFrame().isValid());
}

// A panel goes beside the window it serves, to the right, else to the left, else on the side
// with more room; always wholly inside the free area when it fits there.
TEST(PanelPlacement, BesideTheWindowAndInsideTheArea)
{
    const QRect area(0, 0, 1280, 1024);
    const struct
    {
        const char* what;
        QRect window;
        QSize panel;
        QPoint expected;
    } cases[] = {
        {"room on the right", {100, 100, 300, 200}, {400, 300}, {408, 100}},
        {"room on the left only", {800, 100, 400, 200}, {400, 300}, {392, 100}},
        {"no room, more on the left", {300, 100, 700, 200}, {400, 300}, {0, 100}},
        {"no room, more on the right", {250, 100, 700, 200}, {400, 300}, {880, 100}},
        {"near the bottom", {100, 900, 300, 100}, {400, 300}, {408, 724}},
        {"larger than the screen", {100, 100, 300, 200}, {1400, 1100}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QPoint place = ScreenGeometry::besideWindow(c.panel, c.window, area);
        EXPECT_EQ(place, c.expected);
        if (c.panel.width() <= area.width() && c.panel.height() <= area.height())
            EXPECT_TRUE(area.contains(QRect(place, c.panel)));
    }
}

// After the screen's free area changed, a window against an edge stays against that edge (an
// edge panel, open or slid shut, keeps its strip showing); any other comes wholly inside.
TEST(ScreenChange, AWindowComesInsideOrKeepsToItsEdge)
{
    const QRect before(0, 0, 1600, 1000);
    const QRect after(0, 0, 1024, 768);
    const QRect panelBar(0, 30, 1024, 738); // a bar appeared at the top
    const struct
    {
        const char* what;
        QRect frame;
        QRect after;
        QPoint expected;
    } cases[] = {
        {"inside both: stays", {100, 100, 400, 300}, after, {100, 100}},
        {"inside, now beyond the right and bottom", {1100, 600, 400, 300}, after, {624, 468}},
        {"against the right edge", {1200, 200, 400, 300}, after, {624, 200}},
        {"slid shut at the right edge: its strip stays", {1580, 200, 400, 300}, after, {1004, 200}},
        {"slid shut at the left edge", {-380, 200, 400, 300}, after, {-380, 200}},
        {"slid shut at the bottom edge", {300, 980, 400, 300}, after, {300, 748}},
        {"against the top edge, a bar came", {300, 0, 400, 300}, panelBar, {300, 30}},
        {"off the old area altogether", {2000, -900, 400, 300}, after, {624, 0}},
        {"larger than the new area: top and left win", {200, 100, 1200, 900}, after, {0, 0}},
        {"the area did not change", {1580, 200, 400, 300}, before, {1580, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ScreenGeometry::keptOnScreen(c.frame, before, c.after), c.expected);
    }
}

// With no room beside the window, a panel leaves the buttons of the sheet it serves uncovered:
// below them, else above, else beside them; where it fits whole nowhere, it gets smaller (never
// below its least size) in the largest room off the buttons.
TEST(PanelPlacement, OverTheWindowTheSheetsButtonsStayUncovered)
{
    const QRect area(0, 0, 1024, 768);
    const QRect window(311, 200, 402, 320);
    const struct
    {
        const char* what;
        QRect keep;
        QSize panel;
        QSize least;
        QRect expected;
    } cases[] = {
        {"no buttons to keep", {}, {533, 408}, {533, 408}, {491, 200, 533, 408}},
        {"buttons clear of it already", {320, 480, 90, 24}, {533, 408}, {533, 408}, {491, 200, 533, 408}},
        {"below the buttons", {517, 250, 170, 24}, {533, 408}, {533, 408}, {491, 282, 533, 408}},
        {"above the buttons", {517, 500, 170, 24}, {533, 408}, {533, 408}, {491, 84, 533, 408}},
        {"smaller, above them", {517, 388, 170, 24}, {686, 401}, {400, 300}, {338, 0, 686, 380}},
        {"cannot fit at all", {517, 388, 170, 24}, {533, 408}, {533, 408}, {491, 200, 533, 408}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect frame = ScreenGeometry::panelFrame(c.panel, c.least, window, area, c.keep);
        EXPECT_EQ(frame, c.expected);
        EXPECT_TRUE(area.contains(frame));
        if (QString(c.what) != "cannot fit at all")
            EXPECT_FALSE(frame.intersects(c.keep));
        EXPECT_GE(frame.width(), c.least.width());
        EXPECT_GE(frame.height(), c.least.height());
    }
    // Made smaller beside the window rather than whole over it, when its least size fits there.
    const QRect atEdge(0, 200, 377, 320);
    EXPECT_EQ(ScreenGeometry::panelFrame({686, 401}, {400, 300}, atEdge, area, {200, 488, 170, 24}),
              QRect(385, 200, 639, 401));
}

} // namespace
