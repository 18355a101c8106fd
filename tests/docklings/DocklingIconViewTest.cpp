/*
 * Draws into a dock tile through CDocklingIconView and reads the tile's surface back pixel by
 * pixel. The fixture makes a tile and registers an icon; a test body calls Init to bind the view
 * to the tile, then plots, writes text or sets the label. Drawing arguments are in global
 * coordinates while checks use surface coordinates, so tests convert by the tile's origin.
 * Teardown lets go of the view before the tile it drew on.
 */
#include "CDocklingIconView.h"
#include "DockServer.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using carbon::fourCC;

// The origin is away from zero and differs in x and y, so a missing or swapped offset shows:
// global (264, 364) is surface pixel (64, 64).
const QRect kTile(200, 300, 128, 128);
const carbon::FourCC kCreator = fourCC("TEST");
const carbon::FourCC kSquare = fourCC("sqre");
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);

// A tile with bounds, and a registered icon whose middle half is an opaque blue square.
class CDocklingIconViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = DockServer::instance().createTile();
        DockServer::instance().setTileBounds(window, QRectF(kTile));
        ASSERT_EQ(carbon::IconRegistry::registerFile(kCreator, kSquare, SUITE_TEST_DATA "/square.icns"), carbon::kNoErr);
    }
    void TearDown() override
    {
        // gtest destroys the fixture's members after TearDown, so the view is disposed by hand
        // while its tile still exists.
        view.Dispose();
        carbon::IconRegistry::unregister(kCreator, kSquare);
        DockServer::instance().destroyTile(window);
    }
    QImage& surface() { return *DockServer::instance().tileSurface(window); }
    QRgb at(int x, int y) { return surface().pixel(x, y); }

    int32_t window = 0;
    CDocklingIconView view;
};

TEST_F(CDocklingIconViewTest, InitBindsAPortWhoseCoordinatesAreTheTilesGlobalOnes)
{
    EXPECT_EQ(view.GetQDPort(), nullptr);
    ASSERT_EQ(view.Init(window), carbon::kNoErr);
    ASSERT_NE(view.GetQDPort(), nullptr);
    EXPECT_EQ(view.GetQDPort()->bounds(), kTile);
}

TEST_F(CDocklingIconViewTest, InitOnAnUnknownTileFailsAndKeepsNoPort)
{
    EXPECT_EQ(view.Init(window + 500), carbon::kWindowServerIllegalArgument);
    EXPECT_EQ(view.GetQDPort(), nullptr);
    EXPECT_EQ(view.PlotIcon(kSquare, kCreator, false, nullptr, 0, 0), carbon::kMemFullErr) << "no port to draw on";
}

TEST_F(CDocklingIconViewTest, PlotIconClearsTheTileUnlessOverlaidAndDrawsWhereAsked)
{
    struct Case
    {
        const char* what;
        bool overlay;
        std::optional<QRect> rect; // global
        int16_t alignment;
        std::vector<std::pair<QPoint, QRgb>> expected; // surface pixel -> colour (0 = transparent)
    };
    // The icon keeps its shape, and blue covers its middle half. On the 128-pixel tile that is 32
    // to 96, so (64, 64) is blue and (4, 4) is margin. In the 128 by 64 rectangle the icon is 64
    // wide: centred, blue runs from 48 to 80, at the left from 16 to 48, at the right from 80 to
    // 112. Without overlay the clearing reaches past the rectangle, as (32, 32) shows.
    const Case cases[] = {
        {"whole tile, cleared", false, std::nullopt, CDocklingIconView::kAlignNone,
         {{{64, 64}, kBlue}, {{4, 4}, 0}, {{120, 120}, 0}}},
        {"whole tile, overlaid", true, std::nullopt, CDocklingIconView::kAlignNone,
         {{{64, 64}, kBlue}, {{4, 4}, kRed}, {{120, 120}, kRed}}},
        {"into a rectangle, overlaid", true, QRect(kTile.x() + 64, kTile.y() + 64, 64, 64), CDocklingIconView::kAlignNone,
         {{{96, 96}, kBlue}, {{66, 66}, kRed}, {{32, 32}, kRed}}},
        {"into a rectangle, cleared", false, QRect(kTile.x() + 64, kTile.y() + 64, 64, 64), CDocklingIconView::kAlignNone,
         {{{96, 96}, kBlue}, {{32, 32}, 0}}},
        {"wide rectangle, centred", true, QRect(kTile.x(), kTile.y(), 128, 64), CDocklingIconView::kAlignNone,
         {{{64, 32}, kBlue}, {{32, 32}, kRed}, {{64, 100}, kRed}}},
        {"wide rectangle, top left", true, QRect(kTile.x(), kTile.y(), 128, 64),
         CDocklingIconView::kAlignTop | CDocklingIconView::kAlignLeft,
         {{{32, 32}, kBlue}, {{64, 32}, kRed}, {{96, 32}, kRed}}},
        {"wide rectangle, right", true, QRect(kTile.x(), kTile.y(), 128, 64), CDocklingIconView::kAlignRight,
         {{{96, 32}, kBlue}, {{32, 32}, kRed}}},
    };
    ASSERT_EQ(view.Init(window), carbon::kNoErr);
    for (const Case& c : cases) {
        // Red is neither the icon's colour nor transparent, so a pixel tells whether it was
        // plotted, cleared or left alone, and nothing of the previous case remains.
        surface().fill(kRed);
        const QRect* rect = c.rect ? &*c.rect : nullptr;
        ASSERT_EQ(view.PlotIcon(kSquare, kCreator, c.overlay, rect, c.alignment, CDocklingIconView::kTransformNone),
                  carbon::kNoErr);
        for (const auto& [point, colour] : c.expected)
            EXPECT_EQ(at(point.x(), point.y()), colour == 0 ? 0u : colour)
                << c.what << " at " << point.x() << "," << point.y();
    }
}

TEST_F(CDocklingIconViewTest, DisabledTransformPlotsHalfTransparent)
{
    ASSERT_EQ(view.Init(window), carbon::kNoErr);
    ASSERT_EQ(view.PlotIcon(kSquare, kCreator, false, nullptr, 0, CDocklingIconView::kTransformDisabled), carbon::kNoErr);
    EXPECT_NEAR(qAlpha(at(64, 64)), 128, 2);
}

TEST_F(CDocklingIconViewTest, PlotIconOfAnUnregisteredIconFails)
{
    ASSERT_EQ(view.Init(window), carbon::kNoErr);
    surface().fill(kRed);
    // The failure comes before the tile is cleared, so the old picture stays standing.
    EXPECT_EQ(view.PlotIcon(fourCC("none"), kCreator, false, nullptr, 0, 0), carbon::kInvalidIconErr);
    EXPECT_EQ(at(4, 4), kRed) << "nothing cleared";
    EXPECT_EQ(view.PlotIcon(carbon::IconRef(), false, nullptr, 0, 0), carbon::kParamErr);
}

TEST_F(CDocklingIconViewTest, DrawStringDrawsAtThePenAndMovesIt)
{
    ASSERT_EQ(view.Init(window), carbon::kNoErr);
    carbon::TilePort other;
    // Another port is made current so the end of the test can tell whether DrawString put it back.
    carbon::TilePort::setCurrent(&other);
    auto inkIn = [this](const QRect& area) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (qAlpha(at(x, y)) > 0)
                    return true;
        return false;
    };

    const QPoint start(kTile.x() + 10, kTile.y() + 60);
    view.SetTextSize(14);
    view.SetTextFace(CDocklingIconView::kBold);
    ASSERT_EQ(view.DrawString(&start, "Hi"), carbon::kNoErr);
    const int afterFirst = view.GetQDPort()->pen().x();
    EXPECT_GT(afterFirst, start.x());
    EXPECT_EQ(view.GetQDPort()->pen().y(), start.y());
    // The pen's global y of 360 is surface row 60, so rows 44 to 59 lie just above the baseline.
    EXPECT_TRUE(inkIn(QRect(10, 44, afterFirst - start.x(), 16))) << "text above the baseline";
    EXPECT_FALSE(inkIn(QRect(afterFirst - kTile.x() + 2, 40, 40, 24)));

    // A null start point continues from the pen position the first string left.
    ASSERT_EQ(view.DrawString(nullptr, "Ho"), carbon::kNoErr);
    EXPECT_TRUE(inkIn(QRect(afterFirst - kTile.x() + 1, 44, 30, 16))) << "continued at the pen";
    EXPECT_EQ(carbon::TilePort::current(), &other) << "the caller's port is current again";
    // The port is a local, so the current pointer must not outlive it.
    carbon::TilePort::setCurrent(nullptr);
}

TEST_F(CDocklingIconViewTest, SetLabelSetsTheTilesTitle)
{
    ASSERT_EQ(view.Init(window), carbon::kNoErr);
    EXPECT_EQ(view.SetLabel("Lautstärke"), carbon::kNoErr);
    EXPECT_EQ(DockServer::instance().tileTitle(window), QString::fromUtf8("Lautstärke"));
    // Bytes that are not UTF-8 and a null pointer give the same error, and the title set before
    // stays.
    EXPECT_EQ(view.SetLabel("\xff\xfe"), carbon::kMemFullErr);
    EXPECT_EQ(view.SetLabel(nullptr), carbon::kMemFullErr);
    EXPECT_EQ(DockServer::instance().tileTitle(window), QString::fromUtf8("Lautstärke"));

    CDocklingIconView lost;
    // After a failed Init the label call reports the unknown tile, whereas PlotIcon reports the
    // lack of a port.
    lost.Init(window + 500);
    EXPECT_EQ(lost.SetLabel("x"), carbon::kWindowServerIllegalArgument);
}

} // namespace
