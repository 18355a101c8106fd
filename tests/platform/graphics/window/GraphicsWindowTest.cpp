/*
 * Checks that a GraphicsWindow joins the drawing library to Qt. One test draws through the
 * window's port and, after the flush, looks for the pixels in the grabbed widget and in its
 * picture; the other changes the level of the window's group and reads it back from WindowService.
 */
#include "GraphicsWindow.h"
#include "WindowService.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(GraphicsWindow, PortContextsDrawIntoTheWindowOnFlush)
{
    GraphicsWindow window(QSize(40, 30));
    window.show();
    CGContextRef ctx = nullptr;
    ASSERT_EQ(CreateCGContextForPort(window.port(), &ctx), noErr);
    CGContextSetRGBFillColor(ctx, 0, 1, 0, 1);
    CGContextFillRect(ctx, CGRect{{0, 0}, {10, 5}});
    CGContextFlush(ctx);
    CGContextRelease(ctx);
    const QImage shown = window.grab().toImage();
    // The fill covers columns 0 to 9 and, counted from the top, rows 25 to 29 of 30, so (9, 25)
    // below is its upper right corner.
    EXPECT_EQ(shown.pixelColor(2, 28), QColor(Qt::green)) << "the bottom-left corner";
    EXPECT_EQ(shown.pixelColor(2, 2), QColor(Qt::black));
    EXPECT_EQ(window.picture().pixelColor(9, 25), QColor(Qt::green));
}

TEST(GraphicsWindow, GroupLevelsReachTheWindowService)
{
    GraphicsWindow window(QSize(20, 20));
    EXPECT_EQ(WindowService::level(&window), WindowLevel::Normal);
    WindowGroupRef utility = GetWindowGroupOfClass(kUtilityWindowClass);
    ASSERT_EQ(SetWindowGroup(window.windowRef(), utility), noErr);
    EXPECT_EQ(WindowService::level(&window), WindowLevel::Floating);

    const struct {
        CGWindowLevelKey key;
        WindowLevel level;
    } cases[] = {
        {kCGNormalWindowLevelKey, WindowLevel::Normal},       {kCGFloatingWindowLevelKey, WindowLevel::Floating},
        {kCGModalPanelWindowLevelKey, WindowLevel::ModalPanel}, {kCGDockWindowLevelKey, WindowLevel::Dock},
        {kCGStatusWindowLevelKey, WindowLevel::Status},       {kCGPopUpMenuWindowLevelKey, WindowLevel::PopUpMenu},
        {kCGMaximumWindowLevelKey, WindowLevel::Shielding},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // The library's numbers and the service's agree.
        EXPECT_EQ(WindowService::levelForKey(c.key), c.level);
        ASSERT_EQ(SetWindowGroupLevel(utility, CGWindowLevelForKey(c.key)), noErr);
        EXPECT_EQ(WindowService::level(&window), c.level);
    }
    // The group belongs to the window class and not to this window, so its level is put back for
    // whatever uses it next.
    SetWindowGroupLevel(utility, CGWindowLevelForKey(kCGFloatingWindowLevelKey));
}

} // namespace
