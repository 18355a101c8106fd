/*
 * Pins down the layout arithmetic of the two dock shapes, the horizontal strip and the vertical
 * column, with plain numbers and no windows. Most tests walk a table of cases and compare the
 * result exactly, so a change to a margin or a rounding rule shows up here. Vertical positions
 * count from the bottom of the screen: a strip's y is the room below it.
 */
#include "DrawerGeometry.h"

#include <gtest/gtest.h>

namespace {

using namespace DrawerGeometry;

TEST(StripGeometry, WidthAndMinimumSize)
{
    // A missing width or one under 155 falls back to 540, while 155 itself is kept.
    EXPECT_EQ(Strip::width(std::nullopt), 540);
    EXPECT_EQ(Strip::width(154), 540);
    EXPECT_EQ(Strip::width(155), 155);
    EXPECT_EQ(Strip::width(-3), 540);
    const struct {
        int tabs;
        double width;
    } cases[] = {{0, 260}, {5, 260}, {6, 260}, {7, 295}, {20, 750}};
    // The widths fit 35 per tab plus 50, with a floor of 260. Six tabs give 210 + 50 = 260, just
    // on the floor, and seven give 295.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tabs);
        EXPECT_EQ(Strip::minimumSize(c.tabs), QSizeF(c.width, 30));
    }
}

TEST(StripGeometry, DrawerSizeFitsTheItemsAndTheRoomBelowOrAbove)
{
    const QSizeF standard(80, 60), text(120, 26), none(0, 0), spacing(5, 5);
    const struct Case {
        const char* what;
        QSizeF button, spacing;
        int items;
        double W, y, h, screen;
        bool up;
        QSizeF size;
        double offset;
        int columns, rows;
    } cases[] = {
        {"no items: one row", standard, spacing, 0, 540, 700, 30, 800, false, {455, 88}, 38.5, 5, 1},
        {"eleven items", standard, spacing, 11, 540, 700, 30, 800, false, {455, 218}, 38.5, 5, 3},
        {"five items fill one row", standard, spacing, 5, 540, 700, 30, 800, false, {455, 88}, 38.5, 5, 1},
        {"cut to the rows that fit below", standard, spacing, 11, 540, 170, 30, 800, false, {455, 153}, 38.5, 5, 2},
        {"never below one row", standard, spacing, 11, 540, 50, 30, 800, false, {455, 88}, 38.5, 5, 1},
        {"above: cut to the room", standard, spacing, 11, 540, 600, 30, 800, true, {455, 153}, 38.5, 5, 2},
        {"above: never below one row", standard, spacing, 11, 540, 700, 30, 800, true, {455, 88}, 38.5, 5, 1},
        {"narrower than one column", text, spacing, 3, 155, 700, 30, 800, false, {155, 116}, 0, 1, 3},
        {"zero-sized buttons", none, QSizeF(0, 0), 4, 540, 700, 30, 800, false, {25, 18}, 253.5, 1, 4},
    };
    // Sizes add up from buttons, gaps on both sides of each button, and a border of 25 by 18. Five
    // columns of 80 make 400 + 30 + 25 = 455, and two rows of 60 make 120 + 15 + 18 = 153. With
    // 170 points of room a third row, 218 high, is dropped; above the strip the room is 800 - 600
    // - 30 = 170 as well. One row is kept even when it does not fit.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DrawerFit fit = Strip::drawerSize(c.button, c.spacing, c.items, c.W, c.y, c.h, c.screen, c.up);
        EXPECT_EQ(fit.size, c.size);
        // The offset is half the spare width less 4, and not below zero: (540 - 455) / 2 - 4 =
        // 38.5, while a drawer as wide as its strip gets 0.
        EXPECT_DOUBLE_EQ(fit.offset, c.offset);
        EXPECT_EQ(fit.columns, c.columns);
        EXPECT_EQ(fit.rows, c.rows);
    }
}

TEST(StripGeometry, BoxesOfTheLeftAndRightLayouts)
{
    const Strip::Boxes left = Strip::layout(true, 540);
    EXPECT_EQ(left.closeBox, QPointF(3, 3));
    EXPECT_EQ(left.controlBox, QPointF(22, 4));
    EXPECT_EQ(left.buttonBox, QPointF(87, 6));
    EXPECT_EQ(left.openBox, QPointF(510, 1));
    const Strip::Boxes right = Strip::layout(false, 540);
    EXPECT_EQ(right.closeBox, QPointF(528, 3));
    EXPECT_EQ(right.controlBox, QPointF(452, 4));
    EXPECT_EQ(right.buttonBox, QPointF(34, 6));
    EXPECT_EQ(right.openBox, QPointF(0, 1));
    for (const Strip::Boxes& boxes : {left, right}) {
        EXPECT_EQ(boxes.buttonBoxWidth, 423);
        EXPECT_EQ(boxes.matrixBoxWidth, 364);
    }
    // A strip too narrow for its fixed parts gets an empty box, not a negative width.
    EXPECT_EQ(Strip::layout(true, 100).matrixBoxWidth, 0);
}

TEST(StripGeometry, ScrollingByPitchesUntilTheLastButtonIsWhollyInView)
{
    EXPECT_FALSE(Strip::canScrollLeft(0));
    EXPECT_TRUE(Strip::canScrollLeft(-85));
    EXPECT_EQ(Strip::scrolledLeft(-85, 85), 0);
    EXPECT_EQ(Strip::scrolledLeft(0, 85), 0);
    // After a short last step, the way back stops at the first button.
    EXPECT_EQ(Strip::scrolledLeft(-40, 85), 0);
    const struct {
        double x, matrixWidth, boxWidth;
        bool right;
        double after;
    } cases[] = {
        {0, 700, 364, true, -85},
        {0, 448, 364, true, -84},   // less than a pitch hidden: only what is hidden
        {0, 449, 364, true, -85},
        {0, 365, 364, true, -1},    // one point hidden
        {0, 364, 364, false, 0},    // fits exactly
        {-336, 700, 364, false, -336},
        {-300, 700, 364, true, -336},
        {0, 100, 364, false, 0},
        {0, 364.5, 364, false, 0},  // less than a pixel is not a hidden button
    };
    // What is hidden on the right is x + matrixWidth - boxWidth, and a step moves by one pitch or
    // by that amount, whichever is less. At -300 with 700 in 364, 36 points are hidden, so x
    // becomes -336 and the last button is wholly in view.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.matrixWidth);
        SCOPED_TRACE(c.x);
        EXPECT_EQ(Strip::canScrollRight(c.x, c.matrixWidth, c.boxWidth, 85), c.right);
        EXPECT_EQ(Strip::scrolledRight(c.x, c.matrixWidth, c.boxWidth, 85), c.after);
    }
    // Cells of no width never scroll.
    EXPECT_FALSE(Strip::canScrollRight(0, 700, 364, 0));
}

TEST(StripGeometry, SlidingInAndOut)
{
    const struct {
        bool right, open;
        double x;
        bool nowOpen;
    } cases[] = {{true, true, 1250, false}, {true, false, 740, true}, {false, true, -510, false}, {false, false, 0, true}};
    // The open argument is the state before the click, and the result is the opposite one. A shut
    // strip leaves 30 points on screen: x is 1280 - 30 = 1250 on the right and 30 - 540 = -510 on
    // the left.
    for (const auto& c : cases) {
        const Strip::Slide slide = Strip::openClose(c.right, c.open, 1280, 540);
        EXPECT_EQ(slide.x, c.x);
        EXPECT_EQ(slide.open, c.nowOpen);
    }
}

TEST(StripGeometry, ResizeHandleDragsInStepsOf91)
{
    using Action = Strip::ResizeDrag::Action;
    const struct Case {
        const char* what;
        QRectF frame;
        QPointF start, pointer;
        double minimum;
        Action action;
        QRectF result;
        QPointF newStart;
    } cases[] = {
        {"left edge grows", {0, 700, 540, 30}, {500, 710}, {592, 710}, 260, Action::Grow, {0, 700, 631, 30}, {591, 710}},
        {"left edge: 91 is not enough", {0, 700, 540, 30}, {500, 710}, {591, 710}, 260, Action::None, {0, 700, 540, 30}, {500, 710}},
        {"left edge shrinks", {0, 700, 540, 30}, {500, 710}, {408, 710}, 260, Action::Shrink, {0, 700, 449, 30}, {409, 710}},
        {"left edge stops above the minimum", {0, 700, 351, 30}, {500, 710}, {408, 710}, 260, Action::None, {0, 700, 351, 30}, {500, 710}},
        {"right edge grows leftwards", {740, 700, 540, 30}, {800, 710}, {708, 710}, 260, Action::Grow, {649, 700, 631, 30}, {709, 710}},
        {"right edge shrinks", {740, 700, 540, 30}, {800, 710}, {892, 710}, 260, Action::Shrink, {831, 700, 449, 30}, {891, 710}},
        {"shut on the right moves vertically", {1250, 700, 540, 30}, {1260, 520}, {1300, 500}, 260, Action::Move, {1250, 680, 540, 30}, {1260, 500}},
        {"shut on the left moves vertically", {-510, 300, 540, 30}, {10, 320}, {10, 400}, 260, Action::Move, {-510, 380, 540, 30}, {10, 400}},
        {"not within 50 of the top", {1250, 700, 540, 30}, {1260, 720}, {1260, 750}, 260, Action::None, {1250, 700, 540, 30}, {1260, 720}},
    };
    // The pointer must travel more than 91 for a step: 92 grows 540 to 631, and 91 does nothing.
    // The start point then moves by 91, not to the pointer, so the spare point counts towards the
    // next step. On the right, x shifts too, keeping the far edge at 1280. A width of 351 cannot
    // shrink, since 260 would only equal the minimum.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Strip::ResizeDrag drag = Strip::resizeDrag(c.frame, c.start, c.pointer, 1280, 800, c.minimum);
        EXPECT_EQ(drag.action, c.action);
        EXPECT_EQ(drag.frame, c.result);
        // A shut strip follows the pointer vertically alone, so its start keeps the old x and
        // takes the new y. In the last case the top edge would reach 730 + 30 = 760, past the
        // limit of 750, and nothing changes.
        EXPECT_EQ(drag.start, c.newStart);
    }
}

TEST(ColumnGeometry, DrawerSizeFollowsTheHeightAndIsCutToTheRoom)
{
    using L = Column::Location;
    const QSizeF standard(80, 60), spacing(5, 5);
    const struct Case {
        const char* what;
        QSizeF button, spacing;
        int items;
        L location;
        double screen, x, height;
        QSizeF size;
        int columns, rows;
    } cases[] = {
        {"ten items in three rows", standard, spacing, 10, L::Right, 1280, 1195, 200, {380, 200}, 4, 3},
        {"docked: at most half the screen", standard, spacing, 40, L::Left, 1024, 0, 200, {465, 200}, 5, 3},
        {"no items", standard, spacing, 0, L::Right, 1280, 1195, 200, {125, 200}, 1, 3},
        {"lower than one row", standard, spacing, 3, L::Right, 1280, 1195, 30, {295, 70}, 3, 1},
        {"floating right near the edge", standard, spacing, 10, L::FloatRight, 1280, 1000, 200, {125, 200}, 1, 3},
        {"floating right past the edge", standard, spacing, 10, L::FloatRight, 1280, 1200, 200, {125, 200}, 1, 3},
        {"floating left", standard, spacing, 10, L::FloatLeft, 1280, 300, 200, {295, 200}, 3, 3},
        {"floating left at the screen's edge", standard, spacing, 10, L::FloatLeft, 1280, 0, 200, {125, 200}, 1, 3},
        {"zero-sized buttons and spacing", QSizeF(0, 0), QSizeF(0, 0), 6, L::Right, 1280, 1195, 200, {35, 0}, 6, 1},
    };
    // The height sets the rows and the items then set the columns: 200 holds three rows, so ten
    // items need four columns, 320 + 25 + 35 = 380 wide. Docked, half of 1024 is 512, which takes
    // five columns (465) but not six (550). Floating right at 1000, the 85-wide window leaves 195,
    // enough for one column (125) but not two (210). One column remains even with no room.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DrawerFit fit = Column::drawerSize(c.button, c.spacing, c.items, c.location, c.screen, c.x, c.height);
        EXPECT_EQ(fit.size, c.size);
        EXPECT_EQ(fit.columns, c.columns);
        EXPECT_EQ(fit.rows, c.rows);
    }
}

TEST(ColumnGeometry, MovesSnapToTheEdgesOrFloat)
{
    using L = Column::Location;
    const struct Case {
        double x;
        L stored;
        std::optional<double> snapped;
        L location;
        bool drawerOnRight;
    } cases[] = {
        {50, L::Right, 0.0, L::Left, false},          {51, L::Right, std::nullopt, L::FloatRight, true},
        {1144, L::Left, 1195.0, L::Right, true},      {1143, L::Left, std::nullopt, L::FloatRight, true},
        {600, L::FloatLeft, std::nullopt, L::FloatLeft, false},
        {600, L::FloatRight, std::nullopt, L::FloatRight, true},
    };
    // At 50 the window snaps to the left edge and at 1144 to 1195, which is 1280 - 85; one point
    // further in, it floats. A window that was docked becomes FloatRight whichever edge it left,
    // while one already floating keeps its side.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        const Column::Snap snap = Column::afterMove(c.x, 1280, c.stored);
        EXPECT_EQ(snap.x, c.snapped);
        EXPECT_EQ(snap.location, c.location);
        EXPECT_EQ(snap.drawerOnRight, c.drawerOnRight);
    }
    EXPECT_EQ(Column::afterScreenChange(L::Right, 1024), 938.0);
    EXPECT_EQ(Column::afterScreenChange(L::Left, 1024), 0.0);
    // A floating window gets no new position when the screen changes; the docked ones do.
    EXPECT_FALSE(Column::afterScreenChange(L::FloatLeft, 1024));
    EXPECT_EQ(Column::windowSize(0), QSizeF(85, 260));
    EXPECT_EQ(Column::windowSize(8), QSizeF(85, 330));
    for (const char* text : {"Right", "Left", "FloatRight", "FloatLeft"})
        EXPECT_EQ(Column::toString(Column::locationFromString(text)), text);
    // An unknown name is read as Right, so a bad stored value still yields a usable location.
    EXPECT_EQ(Column::locationFromString("Float"), L::Right);
}

} // namespace
