/*
 * Feeds tables of inputs and expected results to the arithmetic behind the volume dockling. Levels
 * run from 0 to 256, and the icon, wheel, control and volume tests press on the ends of that scale
 * and on the points where rounding shows. The last test places the popup against a dock on each
 * screen edge. The table loops put their inputs or a label in a trace, so a failing row can be
 * told from its neighbours.
 */
#include "VolumeMath.h"

#include <gtest/gtest.h>

namespace {

using carbon::fourCC;
using carbon::fourCCText;

TEST(VolumeMath, EachLevelAndTheMutedStateHaveTheirTileIcon)
{
    // The rows sit on both sides of each change of icon. Level 0 has its own, and from 1 up the
    // steps follow level / 51 + 1: 101 gives 2, 102 gives 3, and 255 gives 6, the highest.
    struct Case
    {
        uint32_t level;
        bool muted;
        const char* builtIn;
        const char* custom;
    } cases[] = {
        {0, false, "vol0", "svl0"},   {1, false, "vol1", "svl1"},   {50, false, "vol1", "svl1"},
        {51, false, "vol2", "svl2"},  {101, false, "vol2", "svl2"}, {102, false, "vol3", "svl3"},
        {152, false, "vol3", "svl3"}, {153, false, "vol4", "svl4"}, {203, false, "vol4", "svl4"},
        {204, false, "vol5", "svl5"}, {254, false, "vol5", "svl5"}, {255, false, "vol6", "svl6"},
        {256, false, "vol6", "svl6"}, {0, true, "mute", "smte"},    {128, true, "mute", "smte"},
        {256, true, "mute", "smte"},
        // Only the low 16 bits count, and nothing above full gives a type without an icon.
        {(7u << 16) | 51u, false, "vol2", "svl2"}, {400, false, "vol6", "svl6"}, {0xFFFF, false, "vol6", "svl6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << (c.muted ? " muted" : ""));
        EXPECT_EQ(fourCCText(VolumeMath::iconTypeFor(c.muted, c.level, false)), QLatin1String(c.builtIn));
        EXPECT_EQ(fourCCText(VolumeMath::iconTypeFor(c.muted, c.level, true)), QLatin1String(c.custom));
    }
}

TEST(VolumeMath, AWheelStepMovesBy36AndStaysOnTheScale)
{
    // 250 + 36 is 286 and stops at 256; 20 - 36 stops at 0. The huge deltas times 36 do not fit in
    // 32 bits, so a product that wrapped could land on the wrong end.
    struct Case
    {
        uint32_t level;
        int32_t delta;
        uint32_t expected;
    } cases[] = {
        {250, 1, 256}, {20, -1, 0}, {100, 2, 172}, {100, -2, 28}, {0, -5, 0}, {256, 3, 256}, {128, 0, 128},
        {0, 1000000000, 256}, {256, -1000000000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " + " << c.delta);
        EXPECT_EQ(VolumeMath::levelAfterWheel(c.level, c.delta), c.expected);
    }
}

TEST(VolumeMath, ControlValuesBecomeLevelsAndAnEmptyRangeGivesNone)
{
    // In the second row 60 / (110 - 10) * 256 is 153.6, cut to 153; the minimum is not taken from
    // the value. In the last row the width exceeds int64_t, and exact integer division would give
    // 127 instead of 128.
    struct Case
    {
        int64_t value, min, max;
        std::optional<uint32_t> expected;
    } cases[] = {
        {50, 0, 100, 128u},
        // The minimum counts only through the width of the range.
        {60, 10, 110, 153u},
        {0, 0, 100, 0u},
        {100, 0, 100, 256u},
        {32768, 0, 65536, 128u},
        // Beyond the range the level stays on the scale.
        {150, 0, 100, 256u},
        {-20, 0, 100, 0u},
        // Maximum equal to minimum (or below it) would divide by zero.
        {5, 7, 7, std::nullopt},
        {5, 9, 3, std::nullopt},
        {INT64_MAX, INT64_MIN, INT64_MAX, 128u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " in " << c.min << ".." << c.max);
        EXPECT_EQ(VolumeMath::levelFromControl(c.value, c.min, c.max), c.expected);
    }
}

TEST(VolumeMath, LevelsAndVolumesRoundTrip)
{
    for (uint32_t level = 0; level <= 256; ++level)
        ASSERT_EQ(VolumeMath::levelForVolume(VolumeMath::volumeForLevel(level)), level);
    // 0.3 * 256 is 76.8, so the fraction is dropped, not rounded. Not-a-number fails ordinary
    // comparisons and needs its own way to 0.
    EXPECT_EQ(VolumeMath::levelForVolume(0.3), 76u);
    EXPECT_EQ(VolumeMath::levelForVolume(2.0), 256u);
    EXPECT_EQ(VolumeMath::levelForVolume(-1.0), 0u);
    EXPECT_EQ(VolumeMath::levelForVolume(std::nan("")), 0u);
    // The level stands in both 16-bit halves.
    EXPECT_EQ(VolumeMath::hardwareValue(128), 0x00800080u);
}

TEST(VolumeMath, ThePopupSitsFlushWithTheDocksOuterEdgeCentredOnTheMouse)
{
    // The odd sizes make the halving visible: 341 / 2 is 170 and 57 / 2 is 28. Dock edges and
    // sizes are cut separately before they are added: at the bottom 660 + 140 - 57 is 743, while
    // cutting the sum 801.7 would give 744.
    const QSize popup(341, 57);
    struct Case
    {
        const char* what;
        int32_t orientation;
        QRectF dock;
        QPoint mouse;
        QPoint expected;
    } cases[] = {
        {"top", 1, QRectF(100.7, 0.9, 800, 140), QPoint(500, 60), QPoint(500 - 170, 0)},
        {"bottom", 2, QRectF(100, 660.8, 800, 140.9), QPoint(500, 700), QPoint(330, 660 + 140 - 57)},
        {"left", 3, QRectF(0.6, 100, 140, 600), QPoint(70, 400), QPoint(0, 400 - 28)},
        {"right", 4, QRectF(1140.5, 100, 140.7, 600), QPoint(1200, 401), QPoint(1140 + 140 - 341, 401 - 28)},
        // Halves and truncation go toward zero, also on the negative side of the screen.
        {"left of the origin", 2, QRectF(-10.5, -3.5, 64, 64), QPoint(-1, 0), QPoint(-1 - 170, -3 + 64 - 57)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(VolumeMath::popupOrigin(c.orientation, c.dock, popup, c.mouse), c.expected);
    }
}

} // namespace
