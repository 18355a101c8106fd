/*
 * Checks how window levels map to numbers, keys and Qt window flags, and how applying them changes
 * real widgets. The first tests need no window, as they only compare the mappings. The others
 * share a shown window and move it through levels, frame changes and opacities, checking that the
 * window's own form returns when a level stops overriding it. Throughout the level, frame and
 * opacity changes the native window must stay the same one.
 */
#include "WindowService.h"

#include <QDialog>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

TEST(WindowLevels, KeysAndNumbersFallInTheirLevels)
{
    // The numbers stand on both sides of each border, since a level covers a range: 2 is still
    // Normal and 3 Floating, 7 is Floating and 8 ModalPanel, 24 is Dock and 25 Status. Negative
    // numbers all fall to Normal, and Shielding is tested by its own number.
    struct Case {
        qint64 number;
        WindowLevel level;
    } numbers[] = {
        {-2147483647, WindowLevel::Normal}, {-20, WindowLevel::Normal},      {0, WindowLevel::Normal},
        {2, WindowLevel::Normal},           {3, WindowLevel::Floating},      {7, WindowLevel::Floating},
        {8, WindowLevel::ModalPanel},       {19, WindowLevel::ModalPanel},   {20, WindowLevel::Dock},
        {24, WindowLevel::Dock},            {25, WindowLevel::Status},       {100, WindowLevel::Status},
        {101, WindowLevel::PopUpMenu},      {1000, WindowLevel::PopUpMenu},  {2147483627, WindowLevel::PopUpMenu},
        {WindowService::shieldingLevelNumber, WindowLevel::Shielding},
    };
    for (const Case& c : numbers) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(WindowService::levelForNumber(c.number), c.level);
    }
    // The number given for a level must lie inside that level's own range, or a level stored as a
    // number would come back as another.
    for (WindowLevel level : {WindowLevel::Normal, WindowLevel::Floating, WindowLevel::ModalPanel, WindowLevel::Dock,
                              WindowLevel::Status, WindowLevel::PopUpMenu, WindowLevel::Shielding})
        EXPECT_EQ(WindowService::levelForNumber(WindowService::numberForLevel(level)), level);

    // Keys are small identifiers and not level numbers, so they have their own lookup. The unknown
    // ones, -1 and 99, fall back to Normal, and torn-off menus share the Floating level.
    struct KeyCase {
        int key;
        WindowLevel level;
    } keys[] = {
        {-1, WindowLevel::Normal},
        {0, WindowLevel::Normal},
        {WindowService::NormalLevelKey, WindowLevel::Normal},
        {WindowService::FloatingLevelKey, WindowLevel::Floating},
        {WindowService::TornOffMenuLevelKey, WindowLevel::Floating},
        {WindowService::DockLevelKey, WindowLevel::Dock},
        {WindowService::StatusLevelKey, WindowLevel::Status},
        {WindowService::ModalPanelLevelKey, WindowLevel::ModalPanel},
        {WindowService::PopUpMenuLevelKey, WindowLevel::PopUpMenu},
        {99, WindowLevel::Normal},
    };
    for (const KeyCase& c : keys) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(WindowService::levelForKey(c.key), c.level);
    }
}

TEST(WindowLevels, OnlyLevelsAboveNormalStayOnTopAndOnlyShieldingBypassesTheWindowManager)
{
    // Normal adds no flags at all, which is what lets a window return to exactly its own.
    EXPECT_EQ(WindowService::flagsForLevel(WindowLevel::Normal), Qt::WindowFlags());
    for (WindowLevel level : {WindowLevel::Floating, WindowLevel::ModalPanel, WindowLevel::Dock, WindowLevel::Status,
                              WindowLevel::PopUpMenu, WindowLevel::Shielding}) {
        SCOPED_TRACE(int(level));
        const Qt::WindowFlags flags = WindowService::flagsForLevel(level);
        EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
        // Bypassing the window manager is compared for equality, so the test fails both when
        // Shielding lacks the flag and when a lower level has it.
        EXPECT_EQ(flags.testFlag(Qt::X11BypassWindowManagerHint), level == WindowLevel::Shielding);
    }
    EXPECT_FALSE(WindowService::levelMakesToolWindow(WindowLevel::Floating));
    EXPECT_TRUE(WindowService::levelMakesToolWindow(WindowLevel::Dock));
    EXPECT_TRUE(WindowService::flagsForLevel(WindowLevel::PopUpMenu).testFlag(Qt::FramelessWindowHint));
}

class WindowServiceTest : public ::testing::Test {
protected:
    // Showing the window creates its native handle, which the tests below use through
    // windowHandle(); the fixed geometry gives it a position to keep.
    WindowServiceTest()
    {
        window.setGeometry(120, 140, 200, 100);
        window.show();
    }
    QWidget window;
};

TEST_F(WindowServiceTest, ALevelChangeKeepsAShownWindowShownWhereItWas)
{
    const QPoint where = window.pos();
    // The same native window throughout: a remade one flickers and loses the focus.
    const WId id = window.winId();
    WindowService::setLevel(&window, WindowLevel::Floating);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window.windowType(), Qt::Window);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.pos(), where);
    EXPECT_EQ(WindowService::level(&window), WindowLevel::Floating);

    WindowService::setLevel(&window, WindowLevel::Normal);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.pos(), where);

    // Through every level, the frame, opacity and back, the window is never remade.
    for (WindowLevel level : {WindowLevel::Floating, WindowLevel::ModalPanel, WindowLevel::Dock, WindowLevel::Status,
                              WindowLevel::PopUpMenu, WindowLevel::Shielding, WindowLevel::Normal}) {
        SCOPED_TRACE(int(level));
        WindowService::setLevel(&window, level);
        // The widget and its native window each hold a copy of the flags. Changing levels without
        // remaking the window means keeping the two equal, or Qt and the window system would
        // disagree.
        EXPECT_EQ(window.windowHandle()->flags(), window.windowFlags());
        EXPECT_EQ(window.winId(), id);
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.pos(), where);
    }
    // Opacity is changed while the frame is off, so the later return of the frame must cope with
    // both changes on the same native window.
    WindowService::setFrameless(&window, true);
    WindowService::setOpacity(&window, 0.5);
    WindowService::setFrameless(&window, false);
    EXPECT_EQ(window.winId(), id);
    EXPECT_EQ(window.windowType(), Qt::Window);
}

TEST_F(WindowServiceTest, LevelsAddToTheWindowsOwnFlagsAndGiveThemBack)
{
    // This panel has the tool type and no frame from the start, so leaving a level must not strip
    // what the level did not add.
    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    WindowService::setLevel(&panel, WindowLevel::Shielding);
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::X11BypassWindowManagerHint));
    WindowService::setLevel(&panel, WindowLevel::Normal);
    // Its own frameless tool form survives a round through levels that change both.
    EXPECT_EQ(panel.windowType(), Qt::Tool);
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(panel.windowFlags().testFlag(Qt::X11BypassWindowManagerHint));
    EXPECT_FALSE(panel.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // A plain window becomes a tool window on the dock level and a window again below it.
    WindowService::setLevel(&window, WindowLevel::Dock);
    EXPECT_EQ(window.windowType(), Qt::Tool);
    // PopUpMenu takes the frame away from a window that had one, and moving straight to Floating
    // must give it back without passing through Normal.
    WindowService::setLevel(&window, WindowLevel::PopUpMenu);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    WindowService::setLevel(&window, WindowLevel::Floating);
    EXPECT_EQ(window.windowType(), Qt::Window);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::FramelessWindowHint));

    // A dialog keeps being a dialog whatever the level.
    QDialog dialog;
    WindowService::setLevel(&dialog, WindowLevel::Status);
    EXPECT_EQ(dialog.windowType(), Qt::Dialog);
}

TEST_F(WindowServiceTest, AFramelessWindowStaysFramelessThroughLevelsThatAddAndTakeAFrame)
{
    // The wish for no frame is kept apart from what a level imposes. Going from PopUpMenu to
    // Floating ends the level's demand, but the window's own wish still holds.
    WindowService::setFrameless(&window, true);
    EXPECT_TRUE(WindowService::isFrameless(&window));
    WindowService::setLevel(&window, WindowLevel::PopUpMenu);
    WindowService::setLevel(&window, WindowLevel::Floating);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    WindowService::setLevel(&window, WindowLevel::Normal);
    EXPECT_TRUE(WindowService::isFrameless(&window));
    EXPECT_EQ(window.windowType(), Qt::Window);

    // Taking the frame back is kept too, but a frameless level still has its way.
    WindowService::setFrameless(&window, false);
    EXPECT_FALSE(WindowService::isFrameless(&window));
    WindowService::setLevel(&window, WindowLevel::PopUpMenu);
    // Asking for a frame on a frameless level has no visible effect yet, so isFrameless stays
    // true. The wish counts once the level is Normal again.
    WindowService::setFrameless(&window, false);
    EXPECT_TRUE(WindowService::isFrameless(&window));
    WindowService::setLevel(&window, WindowLevel::Normal);
    EXPECT_FALSE(WindowService::isFrameless(&window));
}

TEST_F(WindowServiceTest, NumericLevelsAndChildWidgetsReachTheTopLevelWindow)
{
    auto* child = new QWidget(&window);
    // The level is given through a child, but it belongs to the top-level window. The child must
    // not receive the window flags itself, as they would turn it into a separate window.
    WindowService::setLevelNumber(child, WindowService::numberForLevel(WindowLevel::ModalPanel));
    EXPECT_EQ(WindowService::level(&window), WindowLevel::ModalPanel);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(child->isWindow());
    WindowService::setLevel(nullptr, WindowLevel::Floating); // harmless
}

TEST_F(WindowServiceTest, OpacityReachesTheNativeWindowUnroundedAndIsClamped)
{
    // Values outside 0 to 1 are clamped, so 1.7 becomes 1.0 and -0.2 becomes 0.0. The 0.123456
    // would show any rounding to percent or to a byte on the way.
    struct Case {
        qreal asked, expected;
    } cases[] = {{0.4, 0.4}, {0.123456, 0.123456}, {1.0, 1.0}, {1.7, 1.0}, {-0.2, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        WindowService::setOpacity(&window, c.asked);
        EXPECT_DOUBLE_EQ(window.windowHandle()->opacity(), c.expected);
        EXPECT_DOUBLE_EQ(WindowService::opacity(&window), c.expected);
    }
    // A window not shown yet takes it too.
    QWidget hidden;
    // This widget was never shown, so the value is read back through the service and not from a
    // native window.
    WindowService::setOpacity(&hidden, 0.25);
    EXPECT_DOUBLE_EQ(WindowService::opacity(&hidden), 0.25);
}

} // namespace
