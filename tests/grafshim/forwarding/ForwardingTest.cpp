// Each "TN_" export, looked up with dlsym in a shim built against the recording library, reaches
// its callee once with every argument as the caller passed it and hands back the callee's result.
#include "RecordingGraphics.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <string>

namespace {

// Calls the shim's exports with distinctive arguments while a recording library stands behind
// them, then compares the recorded text and the returned value with literals. The fixture loads
// the shim once and empties the shared record before each test, and each call casts the looked-up
// symbol to a signature written out by hand. Handles are made here from plain integers: the
// recorder only prints them, so no real objects are needed. Out parameters and strings are real,
// because the recorder writes or reads through them.
template<typename T>
T ptr(uintptr_t value)
{
    return reinterpret_cast<T>(value);
}

class ShimForwarding : public ::testing::Test
{
protected:
    // Runs once for the suite, so the tests share one loaded shim.
    static void SetUpTestSuite()
    {
        // RTLD_NOW makes an unresolved callee fail here, with dlerror's text, instead of at its
        // first call.
        handle = dlopen(RECORDING_SHIM, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
    }
    // The record is one list for the whole process, so calls from an earlier test would otherwise
    // spoil the counts and indexes.
    void SetUp() override { recordedGraphicsCalls().clear(); }

    // Takes the full export name, prefix included. dlsym returns an untyped address, so F alone
    // decides how arguments are passed and must match the export exactly. A missing symbol is
    // reported by name and returned as null.
    template<typename F>
    static F shim(const char* name)
    {
        void* symbol = dlsym(handle, name);
        EXPECT_NE(symbol, nullptr) << name;
        return reinterpret_cast<F>(symbol);
    }

    static inline void* handle = nullptr;
};

// Serves only as a callback address to pass and compare; the recorder never calls it.
void releaseNothing(void*, const void*, size_t) {}

// Holds the call as a function object, so that building the table calls nothing and the loop can
// empty the record right before each case.
struct ForwardCase {
    const char* name;
    std::function<std::string()> call; // returns the export's result as text ("" for none)
    std::string expectedCall;
    std::string expectedResult;
};

// Formats with "%p" exactly as the recorder does, so addresses known only at run time can be put
// into the expected text.
std::string text(const void* p)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%p", p);
    return buffer;
}

TEST_F(ShimForwarding, EveryExportPassesItsArgumentsAndResultThrough)
{
    using Ctx = CGContextRef;
    // Each handle has its own number, so two swapped arguments change the recorded text.
    const Ctx ctx = ptr<Ctx>(0x1001);
    const CGrafPtr port = ptr<CGrafPtr>(0x1002);
    const CGRect rect{{1.5f, -2.25f}, {FLT_MAX, 1e-45f}}; // a denormal and the largest float survive only untouched
    // Hexadecimal shows the exact bits: -2.25 is -1.125 * 2, hence -0x1.2p+1, and 1e-45f rounds to
    // the smallest denormal, 0x1p-149.
    const std::string rectText = "{0x1.8p+0,-0x1.2p+1,0x1.fffffep+127,0x1p-149}";
    // Differs from the 0x6006 the callee stores, so the check after the loop proves that the
    // caller's own pointer was handed on.
    CGContextRef outContext = ptr<CGContextRef>(0x5555);
    CGImageRef outImage = nullptr;
    // Only the address is recorded; the values are not read.
    static float decode[6] = {0, 1, 0, 1, 0, 1};
    const PixMapHandle image = ptr<PixMapHandle>(0x1010), mask = ptr<PixMapHandle>(0x1011);
    const char* name = "DejaVu Sans";
    const char* chars = "Hello";

    // Arguments are picked to expose conversions on the way. 16777217.0f is already rounded to
    // 0x1p+24 as a float, -0.0f must keep its sign, and 0xFFFFFFF0u must print as 4294967280 and
    // not as a negative number. The lambdas capture locals by reference, so the table must be used
    // within this function.
    const ForwardCase cases[] = {
        {"TN_CreateCGContextForPort",
         [&] { return std::to_string(shim<OSStatus (*)(CGrafPtr, CGContextRef*)>("TN_CreateCGContextForPort")(port, &outContext)); },
         "CreateCGContextForPort(0x1002, " + text(&outContext) + ")", "-4321"},
        {"TN_CGContextBeginPath", [&] { shim<void (*)(Ctx)>("TN_CGContextBeginPath")(ctx); return std::string(); },
         "CGContextBeginPath(0x1001)", ""},
        {"TN_CGContextClosePath", [&] { shim<void (*)(Ctx)>("TN_CGContextClosePath")(ctx); return std::string(); },
         "CGContextClosePath(0x1001)", ""},
        {"TN_CGContextSetAlpha", [&] { shim<void (*)(Ctx, float)>("TN_CGContextSetAlpha")(ctx, 0.1f); return std::string(); },
         "CGContextSetAlpha(0x1001, 0x1.99999ap-4)", ""},
        {"TN_CGContextMoveToPoint",
         [&] { shim<void (*)(Ctx, float, float)>("TN_CGContextMoveToPoint")(ctx, -3.75f, 1e-45f); return std::string(); },
         "CGContextMoveToPoint(0x1001, -0x1.ep+1, 0x1p-149)", ""},
        {"TN_CGContextAddLineToPoint",
         [&] { shim<void (*)(Ctx, float, float)>("TN_CGContextAddLineToPoint")(ctx, 16777217.0f, -0.0f); return std::string(); },
         "CGContextAddLineToPoint(0x1001, 0x1p+24, -0x0p+0)", ""},
        {"TN_CGContextFillPath", [&] { shim<void (*)(Ctx)>("TN_CGContextFillPath")(ctx); return std::string(); },
         "CGContextFillPath(0x1001)", ""},
        {"TN_CGContextFlush", [&] { shim<void (*)(Ctx)>("TN_CGContextFlush")(ctx); return std::string(); },
         "CGContextFlush(0x1001)", ""},
        {"TN_CGContextRelease", [&] { shim<void (*)(Ctx)>("TN_CGContextRelease")(ctx); return std::string(); },
         "CGContextRelease(0x1001)", ""},
        {"TN_SyncCGContextOriginWithPort",
         [&] { return std::to_string(shim<OSStatus (*)(Ctx, CGrafPtr)>("TN_SyncCGContextOriginWithPort")(ctx, port)); },
         "SyncCGContextOriginWithPort(0x1001, 0x1002)", "-4321"},
        {"TN_SetWindowGroupLevel",
         [&] {
             // The smallest 32-bit value, written as a subtraction because 2147483648 does not fit
             // an int and its negation would have a wider type.
             return std::to_string(shim<OSStatus (*)(WindowGroupRef, SInt32)>("TN_SetWindowGroupLevel")(
                 ptr<WindowGroupRef>(0x1003), -2147483647 - 1));
         },
         "SetWindowGroupLevel(0x1003, -2147483648)", "-4321"},
        {"TN_SetWindowGroup",
         [&] {
             // Both arguments are pointers, so an exchange would compile in C style code but would
             // record 0x1003 first.
             return std::to_string(shim<OSStatus (*)(WindowRef, WindowGroupRef)>("TN_SetWindowGroup")(
                 ptr<WindowRef>(0x1004), ptr<WindowGroupRef>(0x1003)));
         },
         "SetWindowGroup(0x1004, 0x1003)", "-4321"},
        {"TN_GetWindowGroupOfClass",
         [&] { return text(shim<WindowGroupRef (*)(WindowClass)>("TN_GetWindowGroupOfClass")(0xFFFFFFF0u)); },
         "GetWindowGroupOfClass(4294967280)", "0x6001"},
        {"TN_CGDataProviderRelease",
         [&] { shim<void (*)(CGDataProviderRef)>("TN_CGDataProviderRelease")(ptr<CGDataProviderRef>(0x1005)); return std::string(); },
         "CGDataProviderRelease(0x1005)", ""},
        {"TN_CGDataProviderCreateWithData",
         [&] {
             // SIZE_MAX has every bit set, so a size narrowed on the way would print as a smaller
             // number.
             return text(shim<CGDataProviderRef (*)(void*, const void*, size_t, CGDataProviderReleaseDataCallback)>(
                 "TN_CGDataProviderCreateWithData")(ptr<void*>(0x1006), ptr<const void*>(0x1007), SIZE_MAX, releaseNothing));
         },
         "CGDataProviderCreateWithData(0x1006, 0x1007, " + std::to_string(SIZE_MAX) + ", "
             + text(reinterpret_cast<const void*>(&releaseNothing)) + ")",
         "0x6002"},
        {"TN_CGImageCreate",
         [&] {
             // Eleven arguments: the last ones travel on the stack.
             return text(shim<CGImageRef (*)(size_t, size_t, size_t, size_t, size_t, CGColorSpaceRef, CGImageAlphaInfo,
                                             CGDataProviderRef, const float*, int, CGColorRenderingIntent)>("TN_CGImageCreate")(
                 11, 22, 8, 32, 0x100000000ull, ptr<CGColorSpaceRef>(0x1008), kCGImageAlphaNoneSkipFirst,
                 ptr<CGDataProviderRef>(0x1005), decode, -7, 0x7fffffff));
         },
         "CGImageCreate(11, 22, 8, 32, 4294967296, 0x1008, 6, 0x1005, " + text(decode) + ", -7, 2147483647)", "0x6003"},
        {"TN_CGImageRelease",
         [&] { shim<void (*)(CGImageRef)>("TN_CGImageRelease")(ptr<CGImageRef>(0x1009)); return std::string(); },
         "CGImageRelease(0x1009)", ""},
        {"TN_CGColorSpaceCreateDeviceRGB",
         [&] { return text(shim<CGColorSpaceRef (*)()>("TN_CGColorSpaceCreateDeviceRGB")()); },
         "CGColorSpaceCreateDeviceRGB()", "0x6004"},
        {"TN_CGContextDrawImage",
         [&] {
             // The rectangle goes by value between two pointers, so its four floats and the image
             // after it must all arrive in place.
             shim<void (*)(Ctx, CGRect, CGImageRef)>("TN_CGContextDrawImage")(ctx, rect, ptr<CGImageRef>(0x1009));
             return std::string();
         },
         "CGContextDrawImage(0x1001, " + rectText + ", 0x1009)", ""},
        {"TN_CGWindowLevelForKey",
         [&] { return std::to_string(shim<CGWindowLevel (*)(CGWindowLevelKey)>("TN_CGWindowLevelForKey")(-12)); },
         "CGWindowLevelForKey(-12)", "-77"},
        {"TN_CGContextFillRect",
         [&] { shim<void (*)(Ctx, CGRect)>("TN_CGContextFillRect")(ctx, rect); return std::string(); },
         "CGContextFillRect(0x1001, " + rectText + ")", ""},
        {"TN_CGContextClearRect",
         [&] { shim<void (*)(Ctx, CGRect)>("TN_CGContextClearRect")(ctx, rect); return std::string(); },
         "CGContextClearRect(0x1001, " + rectText + ")", ""},
        {"TN_CreateCGImageFromPixMaps",
         [&] {
             // The two pixel maps share a type; their different numbers tell image from mask.
             return std::to_string(shim<OSStatus (*)(PixMapHandle, PixMapHandle, CGImageRef*)>("TN_CreateCGImageFromPixMaps")(
                 image, mask, &outImage));
         },
         "CreateCGImageFromPixMaps(0x1010, 0x1011, " + text(&outImage) + ")", "-4321"},
        {"TN_CGContextClipToRect",
         [&] { shim<void (*)(Ctx, CGRect)>("TN_CGContextClipToRect")(ctx, rect); return std::string(); },
         "CGContextClipToRect(0x1001, " + rectText + ")", ""},
        {"TN_CGContextSetRGBFillColor",
         [&] {
             // Four different values reveal a changed order, and 1.0f / 3 fills the whole
             // mantissa, so lost precision would show.
             shim<void (*)(Ctx, float, float, float, float)>("TN_CGContextSetRGBFillColor")(ctx, 0.25f, 0.5f, 0.75f, 1.0f / 3);
             return std::string();
         },
         "CGContextSetRGBFillColor(0x1001, 0x1p-2, 0x1p-1, 0x1.8p-1, 0x1.555556p-2)", ""},
        {"TN_CGContextSelectFont",
         [&] {
             shim<void (*)(Ctx, const char*, float, CGTextEncoding)>("TN_CGContextSelectFont")(ctx, name, 12.5f,
                                                                                              kCGEncodingMacRoman);
             return std::string();
         },
         "CGContextSelectFont(0x1001, DejaVu Sans, 0x1.9p+3, 1)", ""},
        {"TN_CGContextShowTextAtPoint",
         [&] {
             // The recorder reads the characters up to the terminating zero and prints the length
             // separately, so both are checked.
             shim<void (*)(Ctx, float, float, const char*, size_t)>("TN_CGContextShowTextAtPoint")(ctx, 7.0f, 8.5f, chars, 5);
             return std::string();
         },
         "CGContextShowTextAtPoint(0x1001, 0x1.cp+2, 0x1.1p+3, Hello, 5)", ""},
        {"TN_CGColorSpaceRelease",
         [&] { shim<void (*)(CGColorSpaceRef)>("TN_CGColorSpaceRelease")(ptr<CGColorSpaceRef>(0x1008)); return std::string(); },
         "CGColorSpaceRelease(0x1008)", ""},
        {"TN_CGBitmapContextCreate",
         [&] {
             // Width, height and row bytes all differ, so no two sizes can be exchanged unnoticed.
             return text(shim<CGContextRef (*)(void*, size_t, size_t, size_t, size_t, CGColorSpaceRef, CGImageAlphaInfo)>(
                 "TN_CGBitmapContextCreate")(ptr<void*>(0x100A), 640, 480, 8, 2560, ptr<CGColorSpaceRef>(0x1008),
                                             kCGImageAlphaPremultipliedFirst));
         },
         "CGBitmapContextCreate(0x100a, 640, 480, 8, 2560, 0x1008, 2)", "0x6005"},
    };
    // A case dropped from the table fails here instead of silently narrowing the test.
    ASSERT_EQ(std::size(cases), 29u);

    for (const ForwardCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so a size of 1 below means that this call reached one callee,
        // once.
        recordedGraphicsCalls().clear();
        // This makes the call, so it has to come before the record is looked at.
        EXPECT_EQ(c.call(), c.expectedResult);
        // Fatal, because front() on an empty list is undefined.
        ASSERT_EQ(recordedGraphicsCalls().size(), 1u);
        EXPECT_EQ(recordedGraphicsCalls().front(), c.expectedCall);
    }
    // The callee's failure status came back and the out values are as the callee left them.
    EXPECT_EQ(outContext, ptr<CGContextRef>(0x6006));
    // Written by the CreateCGImageFromPixMaps case; it was null before the loop.
    EXPECT_EQ(outImage, ptr<CGImageRef>(0x6007));
}

TEST_F(ShimForwarding, NullArgumentsReachTheCalleeUnchecked)
{
    // The shim adds no checks: a NULL context goes through to the library, which decides.
    shim<void (*)(CGContextRef, CGRect)>("TN_CGContextFillRect")(nullptr, CGRect{{0, 0}, {1, 1}});
    shim<void (*)(CGContextRef, const char*, float, CGTextEncoding)>("TN_CGContextSelectFont")(nullptr, nullptr, -1.0f, 99);
    // Both calls are in the list, in call order, since nothing empties it between them.
    ASSERT_EQ(recordedGraphicsCalls().size(), 2u);
    // "(nil)" is how glibc prints a null pointer with "%p", while "(null)" in the next check is
    // the recorder's own text for a null string.
    EXPECT_EQ(recordedGraphicsCalls()[0], "CGContextFillRect((nil), {0x0p+0,0x0p+0,0x1p+0,0x1p+0})");
    EXPECT_EQ(recordedGraphicsCalls()[1], "CGContextSelectFont((nil), (null), -0x1p+0, 99)");
}

} // namespace
