#include "MetalPlacement.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace MetalPlacement;

// The old main screen: 1024 x 768 with a 21-point menu bar.
const Screen kScreen{QRectF(0, 0, 1024, 768), 21};

struct SlideCase {
    const char* name;
    Location location;
    bool open;
    QRectF frame;
    std::optional<QRectF> expected;
};

TEST(MetalPlacementTest, SlidingPutsEachEdgeShutToItsStripAndOpenAgainstTheEdge)
{
    const SlideCase cases[] = {
        {"right shut", Location::Right, false, {704, 200, 320, 400}, QRectF(1004, 200, 320, 400)},
        {"right open", Location::Right, true, {1004, 200, 320, 400}, QRectF(704, 200, 320, 400)},
        {"left shut", Location::Left, false, {0, 200, 320, 400}, QRectF(-300, 200, 320, 400)},
        {"left open", Location::Left, true, {-300, 200, 320, 400}, QRectF(0, 200, 320, 400)},
        // Below the menu bar: open with the top at 768 - 21, shut with the bottom at 768 - 41.
        {"top shut", Location::Top, false, {100, 427, 400, 320}, QRectF(100, 727, 400, 320)},
        {"top open", Location::Top, true, {100, 727, 400, 320}, QRectF(100, 427, 400, 320)},
        {"bottom shut", Location::Bottom, false, {100, 0, 400, 320}, QRectF(100, -300, 400, 320)},
        {"bottom open", Location::Bottom, true, {100, -300, 400, 320}, QRectF(100, 0, 400, 320)},
        {"float opens in place", Location::Float, true, {50, 60, 400, 320}, QRectF(50, 60, 400, 320)},
        {"float never shuts", Location::Float, false, {50, 60, 400, 320}, std::nullopt},
        {"no location", Location::Unset, true, {50, 60, 400, 320}, std::nullopt},
    };
    for (const SlideCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(slideFrame(c.location, c.open, c.frame, kScreen), c.expected);
    }
    // A second screen to the right: the edges are its own.
    const Screen second{QRectF(1024, 0, 800, 600), 0};
    EXPECT_EQ(slideFrame(Location::Right, false, {1500, 100, 300, 300}, second), QRectF(1804, 100, 300, 300));
    EXPECT_EQ(slideFrame(Location::Top, true, {1100, 0, 300, 300}, second), QRectF(1100, 300, 300, 300));
}

struct TabCase {
    const char* name;
    Location previous;
    Location current;
    QRectF frame;
    QRectF expectedFrame;
    QRectF expectedContent;
    Tab tab;
    QPointF tabOrigin;
};

TEST(MetalPlacementTest, EdgeTabsAddTheStripOnTheirSideAfterTheOldStripIsGivenBack)
{
    const QSizeF vertical(20, 72);
    const QSizeF horizontal(72, 20);
    const TabCase cases[] = {
        // Docking at the left from floating: strip and right tab on the right side.
        {"float to left", Location::Float, Location::Left, {0, 100, 300, 400}, {0, 100, 320, 400},
         {0, 0, 300, 400}, Tab::RightTab, {300, 164}},
        // At the right the panel grows to the left from floating, top or bottom...
        {"float to right", Location::Float, Location::Right, {724, 100, 300, 400}, {704, 100, 320, 400},
         {20, 0, 300, 400}, Tab::LeftTab, {0, 164}},
        {"top to right", Location::Top, Location::Right, {724, 100, 300, 420}, {704, 100, 320, 400},
         {20, 0, 300, 400}, Tab::LeftTab, {0, 164}},
        // ...but not when it comes from the left, whose strip it gives back first.
        {"left to right", Location::Left, Location::Right, {704, 100, 320, 400}, {704, 100, 320, 400},
         {20, 0, 300, 400}, Tab::LeftTab, {0, 164}},
        {"float to top", Location::Float, Location::Top, {100, 407, 400, 300}, {100, 407, 400, 320},
         {0, 20, 400, 300}, Tab::BottomTab, {164, 0}},
        {"float to bottom", Location::Float, Location::Bottom, {100, 0, 400, 300}, {100, 0, 400, 320},
         {0, 0, 400, 300}, Tab::TopTab, {164, 299}},
        {"right to float", Location::Right, Location::Float, {500, 100, 320, 400}, {500, 100, 300, 400},
         {0, 0, 300, 400}, Tab::None, {0, 0}},
        {"bottom to float", Location::Bottom, Location::Float, {500, 100, 400, 320}, {500, 100, 400, 300},
         {0, 0, 400, 300}, Tab::None, {0, 0}},
        // Laid out again where it is: nothing moves.
        {"right again", Location::Right, Location::Right, {704, 100, 320, 400}, {704, 100, 320, 400},
         {20, 0, 300, 400}, Tab::LeftTab, {0, 164}},
    };
    for (const TabCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QSizeF tabSize = (c.tab == Tab::TopTab || c.tab == Tab::BottomTab) ? horizontal : vertical;
        const std::optional<TabLayout> layout = tabLayout(c.previous, c.current, c.frame, tabSize);
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->frame, c.expectedFrame);
        EXPECT_EQ(layout->content, c.expectedContent);
        EXPECT_EQ(layout->tab, c.tab);
        if (c.tab != Tab::None)
            EXPECT_EQ(layout->tabOrigin, c.tabOrigin);
    }
    // An unknown location lays nothing out; a frame narrower than the strip does not turn over.
    EXPECT_FALSE(tabLayout(Location::Float, Location::Unset, {0, 0, 300, 300}, vertical));
    EXPECT_EQ(tabLayout(Location::Left, Location::Float, {0, 0, 10, 300}, vertical)->frame.width(), 0);
}

TEST(MetalPlacementTest, EachLocationShowsItsResizeCorner)
{
    EXPECT_EQ(resizeCorner(Location::Right), Corner::LowerLeft);
    EXPECT_EQ(resizeCorner(Location::Bottom), Corner::UpperRight);
    for (Location location : {Location::Left, Location::Top, Location::Float})
        EXPECT_EQ(resizeCorner(location), Corner::LowerRight);
    EXPECT_FALSE(resizeCorner(Location::Unset));
}

struct SnapCase {
    const char* name;
    QRectF frame;
    Location current;
    Location expected;
    QPointF origin;
};

TEST(MetalPlacementTest, AMovedPanelSnapsToTheFirstEdgeWithinItsDistance)
{
    const SnapCase cases[] = {
        {"left within 50", {50, 300, 300, 300}, Location::Float, Location::Left, {0, 300}},
        {"left at 51 floats", {51, 300, 300, 300}, Location::Float, Location::Float, {51, 300}},
        {"right within 50", {675, 300, 300, 300}, Location::Float, Location::Right, {724, 300}},
        {"right at 50 floats", {674, 300, 300, 300}, Location::Float, Location::Float, {674, 300}},
        {"bottom under 50", {300, 49, 300, 300}, Location::Float, Location::Bottom, {300, 0}},
        {"bottom at 50 floats", {300, 50, 300, 300}, Location::Float, Location::Float, {300, 50}},
        // New to the top: room for the strip it is about to get.
        {"top from float", {300, 419, 300, 300}, Location::Float, Location::Top, {300, 427}},
        {"top again", {300, 419, 300, 320}, Location::Top, Location::Top, {300, 427}},
        // The left edge wins over the bottom in a corner.
        {"corner", {10, 10, 300, 300}, Location::Float, Location::Left, {0, 10}},
    };
    for (const SnapCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Snap result = snap(c.frame, kScreen, c.current);
        EXPECT_EQ(result.location, c.expected);
        EXPECT_EQ(result.origin, c.origin);
    }
}

TEST(MetalPlacementTest, TheOffScreenTestLeavesAStripOrMoreOnScreen)
{
    const struct {
        QRectF frame;
        bool off;
    } cases[] = {
        {{-280, 300, 300, 300}, false}, // shut at the left: its 20-point strip shows
        {{-281, 300, 300, 300}, true},
        {{1004, 300, 300, 300}, false}, // shut at the right
        {{1005, 300, 300, 300}, true},
        {{300, 727, 300, 300}, false}, // shut at the top, under the menu bar
        {{300, 729, 300, 300}, true},
        {{300, -280, 300, 300}, false},
        {{300, -281, 300, 300}, true},
        {{5000, 5000, 300, 300}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isOffScreen(c.frame, kScreen), c.off) << c.frame.x() << "," << c.frame.y();
}

TEST(MetalPlacementTest, StoredFramesAreReadBackRaisedToTheFloorOrRefused)
{
    const QVariantMap stored = rememberedFrame({10, 20, 250, 0});
    EXPECT_EQ(stored.value("width").toDouble(), 300);
    EXPECT_EQ(stored.value("height").toDouble(), 300);
    EXPECT_EQ(storedFrame(rememberedFrame({10, 20, 640, 480})), QRectF(10, 20, 640, 480));

    const QVariantMap small{{"width", 250}, {"height", 250.0}, {"x", 5}, {"y", 6}};
    EXPECT_EQ(storedFrame(small), QRectF(5, 6, 300, 300));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const QVariantMap refused[] = {
        {{"width", 400}, {"height", 400}, {"x", 5}},                      // y missing
        {{"width", 400}, {"height", "tall"}, {"x", 5}, {"y", 5}},         // not a number
        {{"width", nan}, {"height", 400}, {"x", 5}, {"y", 5}},
        {{"width", 400}, {"height", 400}, {"x", inf}, {"y", 5}},
        {{"width", 400}, {"height", 400}, {"x", 5}, {"y", 1.0e12}},       // no screen is there
        {},
    };
    for (const QVariantMap& dictionary : refused)
        EXPECT_FALSE(storedFrame(dictionary)) << QStringList(dictionary.keys()).join(',').toStdString();
}

TEST(MetalPlacementTest, AFrameOffEveryScreenBelongsOnTheNearestOne)
{
    const QList<Screen> screens = {kScreen, {QRectF(1024, 0, 800, 600), 0}};
    EXPECT_EQ(screenForFrame({100, 100, 300, 300}, screens), 0);
    EXPECT_EQ(screenForFrame({1200, 100, 300, 300}, screens), 1);
    // The right-hand monitor was unplugged where the panel was: it comes back on the one nearest.
    EXPECT_EQ(screenForFrame({2400, 100, 300, 300}, screens), 1);
    EXPECT_EQ(screenForFrame({-3000, -200, 300, 300}, screens), 0);
    EXPECT_EQ(screenForFrame({0, 0, 300, 300}, {}), -1);
    EXPECT_EQ(centred({300, 300}, screens.at(1)), QRectF(1274, 150, 300, 300));
    EXPECT_FALSE(isOffScreen(centred({300, 300}, screens.at(1)), screens.at(1)));
}

struct GrowCase {
    const char* name;
    qreal dh, dv;
    QSizeF increment;
    QSizeF size;
    std::optional<std::pair<qreal, qreal>> growth; // width, height
};

TEST(MetalPlacementTest, ResizingGrowsByWholeIncrementsAndNeverBelowTheFloor)
{
    const GrowCase cases[] = {
        {"within half an increment", 40, 20, {82, 72}, {500, 500}, std::nullopt},
        {"just past half", 42, 0, {82, 72}, {500, 500}, std::pair<qreal, qreal>(0, 0)},
        {"one and a half columns", 123, 0, {82, 72}, {500, 500}, std::pair<qreal, qreal>(82, 0)},
        {"two rows down", 0, 150, {82, 72}, {500, 500}, std::pair<qreal, qreal>(0, 144)},
        {"shrinks towards zero", -170, -150, {82, 72}, {500, 500}, std::pair<qreal, qreal>(-164, -144)},
        // Three rows would take 500 to 284: two keep it above the floor.
        {"shrink stops at the floor", 0, -220, {82, 72}, {500, 500}, std::pair<qreal, qreal>(0, -144)},
        {"not even one row", 0, -100, {82, 72}, {340, 340}, std::pair<qreal, qreal>(0, 0)},
        {"growth below the floor is fine", 0, 80, {82, 72}, {250, 250}, std::pair<qreal, qreal>(0, 72)},
        // A view of no increment grows nothing that way and divides by nothing.
        {"no increment", 300, 300, {0, 0}, {500, 500}, std::pair<qreal, qreal>(0, 0)},
    };
    for (const GrowCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Growth> g = growth(c.dh, c.dv, c.increment, c.size);
        ASSERT_EQ(bool(g), bool(c.growth));
        if (g) {
            EXPECT_EQ(g->width, c.growth->first);
            EXPECT_EQ(g->height, c.growth->second);
        }
    }
}

TEST(MetalPlacementTest, EachCornerKeepsItsOppositeSidesInPlace)
{
    const QRectF frame(700, 100, 320, 400);
    const Growth g{82, 72};
    // Right: the right and top edges stay.
    EXPECT_EQ(grownFrame(Location::Right, frame, g), QRectF(618, 28, 402, 472));
    // Bottom: the bottom-left corner stays.
    EXPECT_EQ(grownFrame(Location::Bottom, frame, g), QRectF(700, 100, 402, 472));
    // Otherwise the top-left corner stays.
    EXPECT_EQ(grownFrame(Location::Left, frame, g), QRectF(700, 28, 402, 472));
    EXPECT_EQ(grownFrame(Location::Float, frame, g), QRectF(700, 28, 402, 472));
    // The pointer moving left and down grows a right-docked panel; up grows a bottom one.
    EXPECT_EQ(growthMovement(Location::Right, {-10, 5}), QPointF(10, 5));
    EXPECT_EQ(growthMovement(Location::Bottom, {10, -5}), QPointF(10, 5));
    EXPECT_EQ(growthMovement(Location::Float, {10, 5}), QPointF(10, 5));
}

TEST(MetalPlacementTest, TheTabColumnScrollsByWholeRowsAndCountsNoRowsOfNoHeight)
{
    EXPECT_EQ(rowsThatFit(150, 28), 5);
    EXPECT_EQ(rowsThatFit(9, 28), 0);
    EXPECT_EQ(rowsThatFit(150, 0), 0);
    EXPECT_EQ(rowsThatFit(std::numeric_limits<double>::quiet_NaN(), 28), 0);

    // Eight tabs, five shown.
    EXPECT_TRUE(canScrollTowardsEnd(0, 5, 8));
    EXPECT_TRUE(canScrollTowardsEnd(2, 5, 8));
    EXPECT_FALSE(canScrollTowardsEnd(3, 5, 8));
    EXPECT_FALSE(canScrollTowardsStart(0));
    EXPECT_TRUE(canScrollTowardsStart(1));
    // A tab removed or the box grown: the column comes back down to fill the box.
    EXPECT_EQ(clampedFirstRow(3, 5, 7), 2);
    EXPECT_EQ(clampedFirstRow(3, 9, 7), 0);
    EXPECT_EQ(clampedFirstRow(1, 0, 0), 0);
}

TEST(MetalPlacementTest, ATabWearsTheSkinsPatternOnlyWhereTheUserChoseNoBackground)
{
    const struct {
        const char* name;
        QString colorPath;
        QColor color;
        bool hasPattern;
        bool skinHasPattern;
        bool expected;
    } cases[] = {
        {"a new tab's white", "", QColor(Qt::white), false, true, true},
        {"no colour at all", "", QColor(), false, true, true},
        {"another skin's pattern", "", QColor(Qt::white), true, true, true},
        {"a colour of the user's", "", QColor(Qt::red), false, true, false},
        {"nearly white is the user's", "", QColor(254, 255, 255), false, true, false},
        {"a pattern file of the user's", "/home/u/Library/KavelDock/Backgrounds", QColor(Qt::white), true, true, false},
        {"the skin has no pattern", "", QColor(Qt::white), false, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(takesSkinBackground(c.colorPath, c.color, c.hasPattern, c.skinHasPattern), c.expected) << c.name;
}

} // namespace
