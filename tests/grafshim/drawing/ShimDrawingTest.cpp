// The product shim: exactly the 29 "TN_" exports, and a picture drawn through it equals the same
// picture drawn with the drawing library directly, pixel for pixel.
#include "Graphics.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

namespace {

// Checks the built shim binary from the outside: nm lists its exported symbols for comparison with
// this table, and dlopen with dlsym fetches the forwards for real calls. One fixed scene is drawn
// twice, through a table of the library's own functions and through a table of looked-up exports,
// and the two pixel buffers must match. Another test turns small buffers into images and draws
// them back, and the last one moves a window between group levels. Names are held without the
// "TN_" prefix, which the export test and look() add.
const QStringList forwardedNames = {
    "CreateCGContextForPort", "CGContextBeginPath", "CGContextClosePath", "CGContextSetAlpha",
    "CGContextMoveToPoint", "CGContextAddLineToPoint", "CGContextFillPath", "CGContextFlush",
    "CGContextRelease", "SyncCGContextOriginWithPort", "SetWindowGroupLevel", "SetWindowGroup",
    "GetWindowGroupOfClass", "CGDataProviderRelease", "CGDataProviderCreateWithData", "CGImageCreate",
    "CGImageRelease", "CGColorSpaceCreateDeviceRGB", "CGContextDrawImage", "CGWindowLevelForKey",
    "CGContextFillRect", "CGContextClearRect", "CreateCGImageFromPixMaps", "CGContextClipToRect",
    "CGContextSetRGBFillColor", "CGContextSelectFont", "CGContextShowTextAtPoint", "CGColorSpaceRelease",
    "CGBitmapContextCreate"};

TEST(GrafshimBundle, ExportsExactlyTheTwentyNineForwards)
{
    // The result is empty when nm is not on the PATH, and the test is then skipped instead of
    // failing.
    const QString nm = QStandardPaths::findExecutable("nm");
    if (nm.isEmpty())
        GTEST_SKIP() << "nm is not installed";
    QProcess process;
    // -D lists the dynamic symbols, which are the ones dlsym can find, and --defined-only drops
    // the functions the shim merely imports. The posix format puts the name first and the type
    // second, with a space between, as the split below expects.
    process.start(nm, {"-D", "--defined-only", "--format=posix", GRAFSHIM_BINARY});
    // False both when nm cannot be started and when it runs longer than 30 seconds.
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    QStringList exported;
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(' ');
        // Text symbols only: the version script's node name is an absolute symbol.
        if (fields.size() >= 2 && fields[1] != "A")
            exported << fields[0];
    }
    // List equality depends on order, and nm's order is not the table's, so both sides are sorted.
    // A missing, an extra and a repeated name each make the lists differ.
    exported.sort();
    QStringList expected;
    for (const QString& name : forwardedNames)
        expected << "TN_" + name;
    expected.sort();
    EXPECT_EQ(exported, expected);
    // Guards the table itself: a name lost from both the table and the shim would still pass the
    // comparison above.
    EXPECT_EQ(expected.size(), 29);
}

// The same calls, made either through the shim's exports or straight to the library.
struct Calls {
    // Each type comes from the header's declaration, so a direct function and a looked-up export
    // share one signature. The tables are filled by position, so the field order is part of the
    // contract: begin and close have the same type, and swapping them in one table would still
    // compile.
    decltype(&CGColorSpaceCreateDeviceRGB) colorSpace;
    decltype(&CGBitmapContextCreate) bitmap;
    decltype(&CGContextSetRGBFillColor) fillColor;
    decltype(&CGContextFillRect) fillRect;
    decltype(&CGContextClearRect) clearRect;
    decltype(&CGContextClipToRect) clip;
    decltype(&CGContextSetAlpha) alpha;
    decltype(&CGContextBeginPath) begin;
    decltype(&CGContextMoveToPoint) moveTo;
    decltype(&CGContextAddLineToPoint) lineTo;
    decltype(&CGContextClosePath) close;
    decltype(&CGContextFillPath) fillPath;
    decltype(&CGDataProviderCreateWithData) provider;
    decltype(&CGImageCreate) image;
    decltype(&CGContextDrawImage) drawImage;
    decltype(&CGImageRelease) releaseImage;
    decltype(&CGDataProviderRelease) releaseProvider;
    decltype(&CGContextSelectFont) font;
    decltype(&CGContextShowTextAtPoint) text;
    decltype(&CGContextFlush) flush;
    decltype(&CGContextRelease) release;
    decltype(&CGColorSpaceRelease) releaseColorSpace;
};

// Resolves an export from its unprefixed name: "CGContextFlush" is looked up as
// "TN_CGContextFlush". A missing symbol is reported by name and comes back as null. EXPECT_NE is
// used because the fatal form needs a function that returns void.
template<typename F>
F look(void* handle, const char* name)
{
    void* symbol = dlsym(handle, (std::string("TN_") + name).c_str());
    EXPECT_NE(symbol, nullptr) << name;
    return reinterpret_cast<F>(symbol);
}

// Draws the scene with whichever table it is given and returns the pixels. Nothing in it depends
// on the table, so a difference between two results comes from the functions called. The steps
// build on each other's context state: clip, alpha, fill colour and font.
std::vector<uint32_t> drawScene(const Calls& g)
{
    constexpr int w = 64, h = 48;
    // Starts at zero, so pixels left unpainted or cleared count as 0u later. The context draws
    // straight into this memory, so the vector must neither move nor be resized before the
    // release.
    std::vector<uint32_t> pixels(w * h, 0);
    CGColorSpaceRef rgb = g.colorSpace();
    // Rows are w * 4 = 256 bytes with no padding, which makes one pixel exactly one uint32_t.
    CGContextRef ctx = g.bitmap(pixels.data(), w, h, 8, w * 4, rgb, kCGImageAlphaPremultipliedFirst);
    EXPECT_NE(ctx, nullptr);
    g.fillColor(ctx, 0.1f, 0.6f, 0.9f, 1);
    g.fillRect(ctx, CGRect{{0, 0}, {w, h}});
    // The edges fall inside pixels (x from 2.5 to 12.5, y from 3.25 to 10.25), so partly covered
    // pixels are compared too. It comes before the clip, which would cut off the part left of x =
    // 4.
    g.clearRect(ctx, CGRect{{2.5f, 3.25f}, {10, 7}});
    // Stays in force until the release. It spans x 4 to 60 and y 4 to 44, so all three corners of
    // the triangle below lie outside it and get cut.
    g.clip(ctx, CGRect{{4, 4}, {56, 40}});
    // Multiplies with the alpha of the fill colour: the triangle is painted at 0.6 * 0.8 = 0.48.
    // It also applies to the image, and is set back to 1 before the text.
    g.alpha(ctx, 0.6f);
    g.fillColor(ctx, 1, 0.2f, 0.1f, 0.8f);
    g.begin(ctx);
    g.moveTo(ctx, 0, 0);
    g.lineTo(ctx, 63.5f, 10.25f);
    g.lineTo(ctx, 20, 47);
    g.close(ctx);
    g.fillPath(ctx);
    // Sixteen bytes are two rows of two four-byte pixels. The provider gets no release callback,
    // and static storage keeps the bytes alive for as long as it may read them.
    static const uint8_t imageBytes[] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 255, 255, 255, 64};
    CGDataProviderRef provider = g.provider(nullptr, imageBytes, sizeof imageBytes, nullptr);
    CGImageRef image = g.image(2, 2, 8, 32, 8, rgb, kCGImageAlphaLast, provider, nullptr, 0, kCGRenderingIntentDefault);
    EXPECT_NE(image, nullptr);
    // Stretches 2 by 2 pixels to 20.5 by 14, so scaling and a fractional right edge at 50.5 are
    // part of the comparison.
    g.drawImage(ctx, CGRect{{30, 6}, {20.5f, 14}}, image);
    g.releaseImage(image);
    g.releaseProvider(provider);
    g.alpha(ctx, 1);
    g.fillColor(ctx, 0, 0, 0, 1);
    g.font(ctx, "DejaVu Sans", 11, kCGEncodingMacRoman);
    // The length counts bytes, not letters. The escape is one byte outside ASCII, so the glyph
    // found for it depends on the encoding selected with the font.
    g.text(ctx, 6, 30, "Caf\x8e", 4);
    // Finishes pending drawing before the buffer is read.
    g.flush(ctx);
    g.release(ctx);
    g.releaseColorSpace(rgb);
    return pixels;
}

TEST(GrafshimBundle, DrawingThroughTheShimEqualsDrawingDirectly)
{
    // RTLD_NOW resolves the shim's functions at load time, so an unresolved one fails here with a
    // message and not in the middle of the scene.
    void* handle = dlopen(GRAFSHIM_BINARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    const Calls direct{CGColorSpaceCreateDeviceRGB, CGBitmapContextCreate, CGContextSetRGBFillColor, CGContextFillRect,
                       CGContextClearRect, CGContextClipToRect, CGContextSetAlpha, CGContextBeginPath,
                       CGContextMoveToPoint, CGContextAddLineToPoint, CGContextClosePath, CGContextFillPath,
                       CGDataProviderCreateWithData, CGImageCreate, CGContextDrawImage, CGImageRelease,
                       CGDataProviderRelease, CGContextSelectFont, CGContextShowTextAtPoint, CGContextFlush,
                       CGContextRelease, CGColorSpaceRelease};
// Uses the name twice, for the type and for the lookup string, so the two cannot drift apart.
#define SHIM(name) look<decltype(&name)>(handle, #name)
    const Calls shim{SHIM(CGColorSpaceCreateDeviceRGB), SHIM(CGBitmapContextCreate), SHIM(CGContextSetRGBFillColor),
                     SHIM(CGContextFillRect), SHIM(CGContextClearRect), SHIM(CGContextClipToRect),
                     SHIM(CGContextSetAlpha), SHIM(CGContextBeginPath), SHIM(CGContextMoveToPoint),
                     SHIM(CGContextAddLineToPoint), SHIM(CGContextClosePath), SHIM(CGContextFillPath),
                     SHIM(CGDataProviderCreateWithData), SHIM(CGImageCreate), SHIM(CGContextDrawImage),
                     SHIM(CGImageRelease), SHIM(CGDataProviderRelease), SHIM(CGContextSelectFont),
                     SHIM(CGContextShowTextAtPoint), SHIM(CGContextFlush), SHIM(CGContextRelease),
                     SHIM(CGColorSpaceRelease)};
#undef SHIM
    const std::vector<uint32_t> expected = drawScene(direct);
    const std::vector<uint32_t> actual = drawScene(shim);
    // The scene is not trivial: cleared, filled, blended and text pixels are all there.
    EXPECT_NE(std::count(expected.begin(), expected.end(), 0u), 0);
    // More than eight different values means that blending and soft edges took part, not just flat
    // fills.
    EXPECT_GT(std::set<uint32_t>(expected.begin(), expected.end()).size(), 8u);
    // Exact, with no tolerance: the same calls with the same arguments must give the same bits.
    EXPECT_EQ(actual, expected);
}

// Drawing off-screen and blitting, through the exports only: a buffer drawn by a bitmap context, or
// written in the layout the drawing library documents, made into an image with the same alpha
// setting and drawn, gives back the same colours.
TEST(GrafshimBundle, OffScreenBuffersReadBackAsImagesForEveryAlphaSetting)
{
    void* handle = dlopen(GRAFSHIM_BINARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
#define SHIM(name) look<decltype(&name)>(handle, #name)
    const auto colorSpace = SHIM(CGColorSpaceCreateDeviceRGB);
    const auto releaseColorSpace = SHIM(CGColorSpaceRelease);
    const auto bitmap = SHIM(CGBitmapContextCreate);
    const auto fillColor = SHIM(CGContextSetRGBFillColor);
    const auto fillRect = SHIM(CGContextFillRect);
    const auto flush = SHIM(CGContextFlush);
    const auto release = SHIM(CGContextRelease);
    const auto provider = SHIM(CGDataProviderCreateWithData);
    const auto releaseProvider = SHIM(CGDataProviderRelease);
    const auto image = SHIM(CGImageCreate);
    const auto releaseImage = SHIM(CGImageRelease);
    const auto drawImage = SHIM(CGContextDrawImage);
#undef SHIM
    constexpr int w = 4, h = 2;
    // Words are alpha, red, green, blue from the high byte down, with colour multiplied by alpha.
    // Half green is therefore 0x80 in both alpha and green.
    constexpr uint32_t opaqueRed = 0xFFFF0000u, halfGreen = 0x80008000u, opaqueGreen = 0xFF00FF00u;

    // One alpha setting with its input and result. The words stay 0 where they are not used: when
    // a context draws the buffer, and for kCGImageAlphaNone, which is written as bytes.
    struct Case {
        CGImageAlphaInfo alpha;
        bool contextAccepts; // else the buffer is written by hand in the documented layout
        uint32_t leftWord, rightWord; // red, and green at half coverage, in the setting's layout
        // The left half has no such field because it must come out opaque red in every case.
        uint32_t expectedRight;
    };
    // Straight alpha 0x00FF0080 holds full green at alpha 0x80 and becomes 0x80 green once
    // multiplied, the same result as the premultiplied 0x00800080. With kCGImageAlphaNoneSkipLast
    // the low byte is ignored: red with 0x00 there and green with 0x80 both come out opaque.
    const Case cases[] = {
        {kCGImageAlphaPremultipliedFirst, true, 0, 0, halfGreen},
        // no alpha kept: half green over the buffer's black
        {kCGImageAlphaNoneSkipFirst, true, 0, 0, 0xFF008000u},
        {kCGImageAlphaFirst, false, 0xFFFF0000u, 0x8000FF00u, halfGreen},
        {kCGImageAlphaPremultipliedLast, false, 0xFF0000FFu, 0x00800080u, halfGreen},
        {kCGImageAlphaLast, false, 0xFF0000FFu, 0x00FF0080u, halfGreen},
        {kCGImageAlphaNoneSkipLast, false, 0xFF000000u, 0x00FF0080u, opaqueGreen},
        {kCGImageAlphaNone, false, 0, 0, opaqueGreen},
    };
    CGColorSpaceRef rgb = colorSpace();
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.alpha));
        std::vector<uint32_t> source(w * h, 0);
        size_t bitsPerPixel = 32, bytesPerRow = w * 4;
        // Tried for every setting, so a refusal is checked as well as a success.
        CGContextRef offScreen = bitmap(source.data(), w, h, 8, w * 4, rgb, c.alpha);
        EXPECT_EQ(offScreen != nullptr, c.contextAccepts);
        if (offScreen) {
            fillColor(offScreen, 1, 0, 0, 1);
            fillRect(offScreen, CGRect{{0, 0}, {w / 2, h}});
            fillColor(offScreen, 0, 1, 0, 0.5f);
            fillRect(offScreen, CGRect{{w / 2, 0}, {w / 2, h}});
            flush(offScreen);
            release(offScreen);
        } else if (c.alpha == kCGImageAlphaNone) {
            // Three bytes per pixel, but the row stride stays 16, leaving four unused bytes at the
            // end of each row. Pixel x = 2, y = 1 starts at byte 16 + 6 = 22.
            bitsPerPixel = 24;
            auto* bytes = reinterpret_cast<uint8_t*>(source.data());
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    uint8_t* p = bytes + y * bytesPerRow + x * 3;
                    p[0] = x < w / 2 ? 255 : 0;
                    p[1] = x < w / 2 ? 0 : 255;
                    p[2] = 0;
                }
        } else {
            for (int i = 0; i < w * h; ++i)
                source[i] = i % w < w / 2 ? c.leftWord : c.rightWord;
        }

        // No release callback: the vector keeps ownership and outlives both provider and picture
        // within this pass of the loop.
        CGDataProviderRef data = provider(nullptr, source.data(), source.size() * 4, nullptr);
        CGImageRef picture = image(w, h, 8, bitsPerPixel, bytesPerRow, rgb, c.alpha, data, nullptr, 0,
                                   kCGRenderingIntentDefault);
        ASSERT_NE(picture, nullptr);
        std::vector<uint32_t> screen(w * h, 0);
        // The target has the same layout for every case, so one form of expected word serves them
        // all.
        CGContextRef onScreen = bitmap(screen.data(), w, h, 8, w * 4, rgb, kCGImageAlphaPremultipliedFirst);
        ASSERT_NE(onScreen, nullptr);
        drawImage(onScreen, CGRect{{0, 0}, {w, h}}, picture);
        flush(onScreen);
        release(onScreen);
        releaseImage(picture);
        releaseProvider(data);

        for (int i = 0; i < w * h; ++i) {
            const uint32_t expected = i % w < w / 2 ? opaqueRed : c.expectedRight;
            const uint32_t got = screen[i];
            // Channels are compared one by one with a tolerance of 1, since half of 255 is 127.5
            // and may round either way.
            for (int shift : {24, 16, 8, 0})
                EXPECT_NEAR(int((got >> shift) & 0xFF), int((expected >> shift) & 0xFF), 1)
                    << "pixel " << i << std::hex << " got " << got;
        }
    }
    releaseColorSpace(rgb);
}

TEST(GrafshimBundle, WindowGroupsAndLevelsThroughTheShim)
{
    void* handle = dlopen(GRAFSHIM_BINARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto groupOfClass = look<decltype(&GetWindowGroupOfClass)>(handle, "GetWindowGroupOfClass");
    auto setGroup = look<decltype(&SetWindowGroup)>(handle, "SetWindowGroup");
    auto setLevel = look<decltype(&SetWindowGroupLevel)>(handle, "SetWindowGroupLevel");
    auto levelForKey = look<decltype(&CGWindowLevelForKey)>(handle, "CGWindowLevelForKey");

    CGrafPtr port = GfxPortCreate(8, 8);
    // A start value that is neither of the expected levels, so a callback that never ran is
    // noticed.
    CGWindowLevel applied = -1;
    WindowRef window = GfxWindowCreate(port, [](void* owner, CGWindowLevel level) { *static_cast<CGWindowLevel*>(owner) = level; },
                                       &applied);
    WindowGroupRef floating = groupOfClass(kFloatingWindowClass);
    ASSERT_NE(floating, nullptr);
    // Asking again must give the same group, not a new one.
    EXPECT_EQ(groupOfClass(kFloatingWindowClass), floating);
    EXPECT_EQ(setGroup(window, floating), noErr);
    EXPECT_EQ(applied, levelForKey(kCGFloatingWindowLevelKey));
    // The window is already a member, so the group's new level has to reach it through the
    // callback.
    EXPECT_EQ(setLevel(floating, levelForKey(kCGStatusWindowLevelKey)), noErr);
    EXPECT_EQ(applied, kGfxStatusWindowLevel);
    EXPECT_EQ(setLevel(nullptr, 0), paramErr);
    EXPECT_EQ(setGroup(nullptr, floating), paramErr);
    // Put back for other tests of this process.
    setLevel(floating, kGfxFloatingWindowLevel);
    // The window goes before the port it was created on.
    GfxWindowDispose(window);
    GfxPortDispose(port);
}

} // namespace
