/*
 * Tests the drawing library's C interface by calling it and checking pixels or return codes.
 * Canvas wraps a bitmap context over a vector; a test draws shapes, text or images and looks
 * colours up with at, which flushes first so that pending drawing is in memory, then flips the
 * row. Image tests build CGImages from providers or pixmaps and draw them on such a canvas. The
 * port and window tests pass callbacks that write into locals of the test.
 */
#include "Graphics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace {

// A bitmap context over pixels the test owns; rows are counted from the top as in memory.
class Canvas
{
public:
    // A row is w * 4 bytes, one 32-bit word per pixel without padding. The context draws straight
    // into the vector, so pixels must not be resized while ctx exists.
    Canvas(int width, int height, CGImageAlphaInfo alpha = kCGImageAlphaPremultipliedFirst)
        : w(width), h(height), pixels(size_t(width) * height, 0)
    {
        rgb = CGColorSpaceCreateDeviceRGB();
        ctx = CGBitmapContextCreate(pixels.data(), w, h, 8, w * 4, rgb, alpha);
    }
    ~Canvas()
    {
        // The context goes first, as it refers to the pixels; the vector is destroyed only after
        // this body.
        CGContextRelease(ctx);
        CGColorSpaceRelease(rgb);
    }
    // (x, y) with y from the bottom, as the context counts.
    uint32_t at(int x, int y)
    {
        CGContextFlush(ctx);
        return pixels[size_t(h - 1 - y) * w + x];
    }
    int w, h;
    std::vector<uint32_t> pixels;
    CGColorSpaceRef rgb = nullptr;
    CGContextRef ctx = nullptr;
};

constexpr uint32_t red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF, clear = 0;

TEST(GraphicsContext, RefusesNullObjectsAndOverflowingSizes)
{
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    const size_t huge = std::numeric_limits<size_t>::max();
    // Each row spoils one thing in a call that would otherwise do. Width 40000 comes with a
    // matching 160000 bytes per row, so only the width limit can refuse it. huge / 1000 * 4 still
    // fits size_t, but times 30000 rows it is about 120 times too large.
    struct Case {
        const char* what;
        size_t width, height, bitsPerComponent, bytesPerRow;
        CGColorSpaceRef space;
        CGImageAlphaInfo alpha;
    } cases[] = {
        {"no colour space", 4, 4, 8, 16, nullptr, kCGImageAlphaPremultipliedFirst},
        {"zero width", 0, 4, 8, 16, rgb, kCGImageAlphaPremultipliedFirst},
        {"width past the limit", 40000, 4, 8, 160000, rgb, kCGImageAlphaPremultipliedFirst},
        {"rows too short", 4, 4, 8, 12, rgb, kCGImageAlphaPremultipliedFirst},
        {"row bytes times height overflow", 4, 30000, 8, huge / 1000 * 4, rgb, kCGImageAlphaPremultipliedFirst},
        {"row bytes overflow", 4, 4, 8, huge, rgb, kCGImageAlphaPremultipliedFirst},
        {"16-bit components", 4, 4, 16, 32, rgb, kCGImageAlphaPremultipliedFirst},
        {"unsupported alpha", 4, 4, 8, 16, rgb, kCGImageAlphaLast},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CGBitmapContextCreate(nullptr, c.width, c.height, c.bitsPerComponent, c.bytesPerRow, c.space, c.alpha),
                  nullptr);
    }
    // Every call with a NULL context is refused quietly.
    CGContextBeginPath(nullptr);
    CGContextMoveToPoint(nullptr, 1, 1);
    CGContextAddLineToPoint(nullptr, 1, 1);
    CGContextClosePath(nullptr);
    CGContextFillPath(nullptr);
    CGContextSetAlpha(nullptr, 1);
    CGContextSetRGBFillColor(nullptr, 1, 1, 1, 1);
    CGContextFillRect(nullptr, CGRect{{0, 0}, {1, 1}});
    CGContextClearRect(nullptr, CGRect{{0, 0}, {1, 1}});
    CGContextClipToRect(nullptr, CGRect{{0, 0}, {1, 1}});
    CGContextSelectFont(nullptr, "DejaVu Sans", 12, kCGEncodingMacRoman);
    CGContextShowTextAtPoint(nullptr, 0, 0, "x", 1);
    CGContextDrawImage(nullptr, CGRect{{0, 0}, {1, 1}}, nullptr);
    CGContextFlush(nullptr);
    CGContextRelease(nullptr);
    CGImageRelease(nullptr);
    CGDataProviderRelease(nullptr);
    CGColorSpaceRelease(nullptr);
    // An arbitrary marker, compared but not dereferenced, to show that a refused call leaves the
    // output untouched.
    CGContextRef out = reinterpret_cast<CGContextRef>(0x77);
    EXPECT_EQ(CreateCGContextForPort(nullptr, &out), paramErr);
    EXPECT_EQ(out, reinterpret_cast<CGContextRef>(0x77));
    EXPECT_EQ(SyncCGContextOriginWithPort(nullptr, nullptr), paramErr);
    EXPECT_EQ(GfxPortCreate(0, 10), nullptr);
    EXPECT_EQ(GfxPortCreate(1 << 20, 1 << 20), nullptr);
    CGColorSpaceRelease(rgb);
}

TEST(GraphicsContext, RectanglesFillClearAndClipFromTheBottomLeft)
{
    Canvas c(10, 10);
    ASSERT_NE(c.ctx, nullptr);
    CGContextSetRGBFillColor(c.ctx, 1, 0, 0, 1);
    CGContextFillRect(c.ctx, CGRect{{0, 0}, {10, 10}});
    // The rectangle covers x 0 to 1 and y 0 to 2. The checks sit on its edges: (1, 2) is its last
    // pixel, (2, 2) and (1, 3) lie just outside.
    CGContextClearRect(c.ctx, CGRect{{0, 0}, {2, 3}});
    EXPECT_EQ(c.at(0, 0), clear);
    EXPECT_EQ(c.at(1, 2), clear);
    EXPECT_EQ(c.at(2, 2), red);
    EXPECT_EQ(c.at(1, 3), red);
    // The bottom-left pixel is the last row in memory.
    EXPECT_EQ(c.pixels[9 * 10], clear);

    CGContextClipToRect(c.ctx, CGRect{{5, 5}, {5, 5}});
    CGContextClipToRect(c.ctx, CGRect{{0, 7}, {8, 3}}); // clips intersect
    CGContextSetRGBFillColor(c.ctx, 0, 0, 1, 1);
    CGContextFillRect(c.ctx, CGRect{{0, 0}, {10, 10}});
    // Together the clips leave x 5 to 7 and y 7 to 9. Of the points checked, (9, 8) and (6, 6) are
    // in the first clip alone and (3, 8) in the second alone.
    EXPECT_EQ(c.at(6, 8), blue);
    EXPECT_EQ(c.at(9, 8), red);
    EXPECT_EQ(c.at(6, 6), red);
    EXPECT_EQ(c.at(3, 8), red);
}

TEST(GraphicsContext, PathsFillAndRectanglesLeaveThePathAlone)
{
    Canvas c(10, 10);
    CGContextSetRGBFillColor(c.ctx, 0, 1, 0, 1);
    CGContextBeginPath(c.ctx);
    CGContextMoveToPoint(c.ctx, 0, 0);
    CGContextAddLineToPoint(c.ctx, 10, 0);
    // A rectangle drawn in the middle of a path does not end it.
    CGContextClearRect(c.ctx, CGRect{{0, 0}, {1, 1}});
    // The path is the triangle (0, 0), (10, 0), (0, 10). Pixel (1, 1) lies well inside it, while
    // (8, 8) is beyond the slanted side, where x + y exceeds 10.
    CGContextAddLineToPoint(c.ctx, 0, 10);
    CGContextClosePath(c.ctx);
    CGContextFillPath(c.ctx);
    EXPECT_EQ(c.at(1, 1), green);
    EXPECT_EQ(c.at(8, 8), clear);
    // Filling consumed the path: a second fill draws nothing.
    CGContextSetRGBFillColor(c.ctx, 1, 0, 0, 1);
    CGContextFillPath(c.ctx);
    EXPECT_EQ(c.at(1, 1), green);
}

TEST(GraphicsContext, AlphaScalesFillsAndImages)
{
    Canvas c(4, 4);
    CGContextSetAlpha(c.ctx, 0.5f);
    CGContextSetRGBFillColor(c.ctx, 1, 1, 1, 1);
    CGContextFillRect(c.ctx, CGRect{{0, 0}, {4, 4}});
    const uint32_t half = c.at(0, 0);
    // Half of 255 is 127.5, hence the tolerance of 1. Premultiplied white has its red byte equal
    // to its alpha byte.
    EXPECT_NEAR(int(half >> 24), 128, 1);
    EXPECT_EQ(half >> 24, (half >> 16) & 0xFF); // premultiplied
    CGContextSetAlpha(c.ctx, 7); // clamped to 1
    CGContextFillRect(c.ctx, CGRect{{0, 0}, {4, 4}});
    EXPECT_EQ(c.at(0, 0), 0xFFFFFFFF);
}

TEST(GraphicsImage, ImagesFromProvidersStandUprightAndKeepTheirBytes)
{
    // Two rows: red over green, as native-endian 0xRRGGBBAA words.
    static const uint32_t bytes[] = {0xFF0000FFu, 0x00FF00FFu, 0};
    int released = 0;
    CGDataProviderRef provider = CGDataProviderCreateWithData(&released, bytes, 8, [](void* info, const void*, size_t size) {
        ++*static_cast<int*>(info);
        EXPECT_EQ(size, 8u);
    });
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    // Rows of 4 bytes; the last row needs no padding.
    CGImageRef image = CGImageCreate(1, 2, 8, 32, 4, rgb, kCGImageAlphaLast, provider, nullptr, 0, 0);
    ASSERT_NE(image, nullptr);
    // A provider too small for the rows asked for is refused.
    EXPECT_EQ(CGImageCreate(1, 3, 8, 32, 4, rgb, kCGImageAlphaLast, provider, nullptr, 0, 0), nullptr);
    // The other refusals: no provider, 3 pixels needing 12 bytes in a row of 4, and a height whose
    // product with the row size overflows.
    EXPECT_EQ(CGImageCreate(1, 2, 8, 32, 4, rgb, kCGImageAlphaLast, nullptr, nullptr, 0, 0), nullptr);
    EXPECT_EQ(CGImageCreate(3, 1, 8, 32, 4, rgb, kCGImageAlphaLast, provider, nullptr, 0, 0), nullptr);
    EXPECT_EQ(CGImageCreate(1, std::numeric_limits<size_t>::max(), 8, 32, 4, rgb, kCGImageAlphaLast, provider, nullptr,
                            0, 0),
              nullptr);

    Canvas c(2, 4);
    CGContextDrawImage(c.ctx, CGRect{{0, 0}, {2, 4}}, image);
    // One source pixel covers a 2 x 2 block. The first row in memory is the top, so red lands at y
    // 2 and 3.
    EXPECT_EQ(c.at(0, 3), red);
    EXPECT_EQ(c.at(1, 2), red);
    EXPECT_EQ(c.at(0, 1), green);
    EXPECT_EQ(c.at(1, 0), green);

    // A decode array inverts the colour components.
    static const float invert[6] = {1, 0, 1, 0, 1, 0};
    // A decode pair of 1, 0 swaps 0 and 1, so red (1, 0, 0) becomes cyan (0, 1, 1). The alpha byte
    // is skipped, which leaves the pixel opaque: 0xFF00FFFF.
    CGImageRef inverted = CGImageCreate(1, 2, 8, 32, 4, rgb, kCGImageAlphaNoneSkipLast, provider, invert, 1, 0);
    CGContextDrawImage(c.ctx, CGRect{{0, 0}, {2, 4}}, inverted);
    EXPECT_EQ(c.at(0, 3), 0xFF00FFFF);

    CGImageRelease(inverted);
    CGImageRelease(image);
    // The test's own reference keeps the provider alive after the images are gone. The callback
    // runs once that last one is dropped, which also shows that the refused images kept none.
    EXPECT_EQ(released, 0);
    CGDataProviderRelease(provider);
    EXPECT_EQ(released, 1);
    CGColorSpaceRelease(rgb);
}

TEST(GraphicsImage, PixMapsWithMasksBecomeImages)
{
    uint8_t pixels[2 * 4] = {0, 0, 0, 255, 0, 255, 0, 0}; // blue, red (X,R,G,B)
    uint8_t maskBits[1] = {0x80};                        // first pixel shown
    // The bounds 0, 0, 1, 2 make one row of two pixels. The mask has one bit per pixel, and 0x80
    // sets only the first, so blue is drawn and red is left out.
    GfxPixMap image{pixels, 8, 0, 0, 1, 2, 32};
    GfxPixMap mask{maskBits, 1, 0, 0, 1, 2, 1};
    GfxPixMap* imagePtr = &image;
    GfxPixMap* maskPtr = &mask;
    CGImageRef out = nullptr;
    ASSERT_EQ(CreateCGImageFromPixMaps(&imagePtr, &maskPtr, &out), noErr);
    Canvas c(2, 1);
    CGContextDrawImage(c.ctx, CGRect{{0, 0}, {2, 1}}, out);
    EXPECT_EQ(c.at(0, 0), blue);
    EXPECT_EQ(c.at(1, 0), clear);
    CGImageRelease(out);

    GfxPixMap wrongMask{maskBits, 1, 0, 0, 1, 3, 1};
    GfxPixMap* wrongPtr = &wrongMask;
    // out still holds the released image, so it is reset before the final check that refused calls
    // store nothing.
    out = nullptr;
    EXPECT_EQ(CreateCGImageFromPixMaps(&imagePtr, &wrongPtr, &out), paramErr);
    EXPECT_EQ(CreateCGImageFromPixMaps(nullptr, &maskPtr, &out), paramErr);
    EXPECT_EQ(out, nullptr);
}

TEST(GraphicsText, TextIsDrawnUprightAtTheBaselineInTheFillColour)
{
    Canvas c(60, 30);
    CGContextSetRGBFillColor(c.ctx, 1, 0, 0, 1);
    CGContextSelectFont(c.ctx, "DejaVu Sans", 20, kCGEncodingMacRoman);
    CGContextShowTextAtPoint(c.ctx, 2, 8, "T", 1);
    // The bar of the T lies well above the baseline, its stem reaches down to it.
    int inkAbove = 0, inkBelow = 0;
    for (int x = 0; x < 60; ++x) {
        for (int y = 0; y < 30; ++y) {
            if (c.at(x, y) >> 24 == 0)
                continue;
            EXPECT_EQ(c.at(x, y) & 0x0000FFFF, 0u) << "only red ink";
            (y >= 8 ? inkAbove : inkBelow)++;
        }
    }
    EXPECT_GT(inkAbove, 20);
    EXPECT_LE(inkBelow, 6);
    // The T's bar is at the top: more ink in the row 18 than in row 10.
    int top = 0, mid = 0;
    for (int x = 0; x < 60; ++x) {
        // The rows compared are 13 and 3 pixels above the baseline: the first cuts the wide bar,
        // the second the narrow stem.
        top += c.at(x, 21) >> 24 ? 1 : 0;
        mid += c.at(x, 11) >> 24 ? 1 : 0;
    }
    EXPECT_GT(top, mid);
}

TEST(GraphicsPort, PortContextsFollowTheOriginAndReportFlushes)
{
    CGrafPtr port = GfxPortCreate(8, 8);
    ASSERT_NE(port, nullptr);
    int flushes = 0;
    GfxPortSetFlushHandler(port, [](void* owner, CGrafPtr) { ++*static_cast<int*>(owner); }, &flushes);
    CGContextRef ctx = nullptr;
    ASSERT_EQ(CreateCGContextForPort(port, &ctx), noErr);
    CGContextSetRGBFillColor(ctx, 0, 0, 1, 1);
    CGContextFillRect(ctx, CGRect{{0, 0}, {1, 1}});
    GfxPortSetOrigin(port, 2, 3);
    // The context was made before the origin moved; after the sync the point (2, 3) names the
    // pixel that (0, 0) named before.
    EXPECT_EQ(SyncCGContextOriginWithPort(ctx, port), noErr);
    CGContextFillRect(ctx, CGRect{{2, 3}, {1, 1}}); // the origin's point is now the bottom left
    CGContextFlush(ctx);
    EXPECT_EQ(flushes, 1);
    int stride = 0;
    const auto* pixels = reinterpret_cast<const uint32_t*>(GfxPortPixels(port, &stride));
    // 8 pixels of 4 bytes make 32, so rows have no padding and the 64 pixels can be walked as one
    // array. Index 7 * 8 starts the last row.
    ASSERT_EQ(stride, 32);
    int blueCount = 0;
    for (int i = 0; i < 64; ++i)
        blueCount += pixels[i] == blue;
    EXPECT_EQ(blueCount, 1) << "both fills landed on the bottom-left pixel";
    EXPECT_EQ(pixels[7 * 8], blue);
    CGContextRelease(ctx);
    GfxPortDispose(port);
}

TEST(GraphicsWindows, GroupsCarryLevelsToTheirWindows)
{
    // An unknown class has no group, while an unknown level key, further down, counts as the
    // normal level.
    EXPECT_EQ(GetWindowGroupOfClass(999), nullptr);
    EXPECT_LT(CGWindowLevelForKey(kCGNormalWindowLevelKey), CGWindowLevelForKey(kCGFloatingWindowLevelKey));
    EXPECT_LT(CGWindowLevelForKey(kCGFloatingWindowLevelKey), CGWindowLevelForKey(kCGDockWindowLevelKey));
    EXPECT_LT(CGWindowLevelForKey(kCGDockWindowLevelKey), CGWindowLevelForKey(kCGStatusWindowLevelKey));
    EXPECT_LT(CGWindowLevelForKey(kCGStatusWindowLevelKey), CGWindowLevelForKey(kCGPopUpMenuWindowLevelKey));
    EXPECT_EQ(CGWindowLevelForKey(12345), CGWindowLevelForKey(kCGNormalWindowLevelKey));

    CGrafPtr port = GfxPortCreate(4, 4);
    std::vector<CGWindowLevel> seen;
    auto record = [](void* owner, CGWindowLevel level) { static_cast<std::vector<CGWindowLevel>*>(owner)->push_back(level); };
    // The window reports Normal at first, Floating when it joins the utility group and Dock when
    // that group's level is raised; the list checked at the end holds these three in order.
    WindowRef a = GfxWindowCreate(port, record, &seen);
    EXPECT_EQ(GfxWindowGetGroup(a), GetWindowGroupOfClass(kDocumentWindowClass));
    WindowGroupRef utility = GetWindowGroupOfClass(kUtilityWindowClass);
    ASSERT_EQ(SetWindowGroup(a, utility), noErr);
    ASSERT_EQ(SetWindowGroupLevel(utility, kGfxDockWindowLevel), noErr);
    EXPECT_EQ(GfxWindowGetLevel(a), kGfxDockWindowLevel);
    GfxWindowDispose(a);
    // A disposed window hears no more.
    const size_t heard = seen.size();
    // This also puts the group back at the floating level it had before, as the group outlives the
    // window.
    SetWindowGroupLevel(utility, kGfxFloatingWindowLevel);
    EXPECT_EQ(seen.size(), heard);
    EXPECT_EQ(seen, (std::vector<CGWindowLevel>{kGfxNormalWindowLevel, kGfxFloatingWindowLevel, kGfxDockWindowLevel}));
    GfxPortDispose(port);
}

} // namespace
