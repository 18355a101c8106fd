#include "Drawer.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(DrawerPlacement, SitsAgainstTheChosenSideAsTallAsTheWindow)
{
    const QRect window(100, 50, 200, 300);
    EXPECT_EQ(Drawer::placement(window, Drawer::Edge::Right, 120), QRect(300, 50, 120, 300));
    EXPECT_EQ(Drawer::placement(window, Drawer::Edge::Left, 120), QRect(-20, 50, 120, 300));
}

class DrawerTest : public ::testing::Test {
protected:
    DrawerTest()
    {
        window.setGeometry(100, 100, 200, 150);
        window.show();
    }

    QRect expected(const Drawer& drawer) const
    {
        return Drawer::placement(window.frameGeometry(), drawer.edge(), drawer.width());
    }

    QWidget window;
};

TEST_F(DrawerTest, OpensBesideItsWindowAndFollowsIt)
{
    for (Drawer::Edge edge : {Drawer::Edge::Left, Drawer::Edge::Right}) {
        SCOPED_TRACE(edge == Drawer::Edge::Left ? "left" : "right");
        window.setGeometry(100, 100, 200, 150);
        Drawer drawer(&window, edge, 90);
        QWidget* panel = drawer.drawerWindow();
        EXPECT_FALSE(panel->isVisible());
        drawer.open();
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(panel->frameGeometry(), expected(drawer));

        window.move(300, 220);
        QTRY_COMPARE(panel->frameGeometry(), expected(drawer));
        window.resize(260, 90);
        QTRY_COMPARE(panel->frameGeometry(), expected(drawer));
        EXPECT_EQ(panel->height(), window.frameGeometry().height());
        EXPECT_TRUE(drawer.contentView()->isVisible());
    }
}

TEST_F(DrawerTest, HidesAndShowsWithItsWindow)
{
    Drawer drawer(&window, Drawer::Edge::Right);
    drawer.open();
    window.hide();
    EXPECT_FALSE(drawer.drawerWindow()->isVisible());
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
    EXPECT_EQ(drawer.drawerWindow()->frameGeometry(), expected(drawer));
}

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
    drawer.drawerWindow()->close();
    EXPECT_FALSE(drawer.isOpen());
    EXPECT_EQ(changes.count(), 1);
    window.hide();
    window.show();
    EXPECT_FALSE(drawer.drawerWindow()->isVisible());
}

TEST_F(DrawerTest, ANewWidthMovesAnOpenDrawer)
{
    Drawer drawer(&window, Drawer::Edge::Left, 100);
    drawer.open();
    drawer.setWidth(150);
    EXPECT_EQ(drawer.drawerWindow()->frameGeometry(), expected(drawer));
    EXPECT_EQ(drawer.drawerWindow()->frameGeometry().right() + 1, window.frameGeometry().left());
}

} // namespace
