// A stand-in drawing library that records every call with its arguments as text (floats in
// hexadecimal, so that a changed bit shows) and answers fixed results.
#include "RecordingGraphics.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {
// Defines the drawing functions under their usual names with C linkage, so a shim linked against
// this library reaches them in place of real drawing. Each function turns its arguments into text,
// adds one entry to this list and, if it has a result, returns a fixed one. No drawing state is
// kept, and handles are never followed. Tests read and empty the list through
// recordedGraphicsCalls(); it has no lock, so calls are expected from one thread at a time.
std::vector<std::string> calls;

// Widening to double is exact and "%a" prints without rounding, so 0.1f always gives
// 0x1.99999ap-4. Two floats with different bits, such as 0 and -0, give different text.
std::string hexFloat(float v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%a", double(v));
    return text;
}

// The expected texts in the forwarding test are built with the same "%p", so the two formats must
// change together.
std::string pointerText(const void* p)
{
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

// Joined with bare commas, unlike the ", " between arguments, so a rectangle reads as one
// argument.
std::string rectText(CGRect r)
{
    return "{" + hexFloat(r.origin.x) + "," + hexFloat(r.origin.y) + "," + hexFloat(r.size.width) + "," + hexFloat(r.size.height) + "}";
}

// Builds entries such as "CGContextFlush(0x1001)"; an empty argument list gives "Name()". The
// separator goes before every argument but the first. The name is taken by value because it is
// extended in place.
void record(std::string name, const std::vector<std::string>& args)
{
    name += "(";
    for (size_t i = 0; i < args.size(); ++i)
        name += (i ? ", " : "") + args[i];
    calls.push_back(name + ")");
}
} // namespace

// Returns the list itself and not a copy, so clear() on the result really empties the record.
std::vector<std::string>& recordedGraphicsCalls()
{
    return calls;
}

extern "C" {

OSStatus CreateCGContextForPort(CGrafPtr inPort, CGContextRef* outContext)
{
    record("CreateCGContextForPort", {pointerText(inPort), pointerText(outContext)});
    // A failing callee that still touches the out value.
    *outContext = reinterpret_cast<CGContextRef>(0x6006);
    // A failure status, so a forward that dropped the result and answered 0 would be caught.
    return -4321;
}

void CGContextBeginPath(CGContextRef ctx)
{
    record("CGContextBeginPath", {pointerText(ctx)});
}

void CGContextClosePath(CGContextRef ctx)
{
    record("CGContextClosePath", {pointerText(ctx)});
}

void CGContextSetAlpha(CGContextRef ctx, float alpha)
{
    record("CGContextSetAlpha", {pointerText(ctx), hexFloat(alpha)});
}

void CGContextMoveToPoint(CGContextRef ctx, float x, float y)
{
    record("CGContextMoveToPoint", {pointerText(ctx), hexFloat(x), hexFloat(y)});
}

void CGContextAddLineToPoint(CGContextRef ctx, float x, float y)
{
    record("CGContextAddLineToPoint", {pointerText(ctx), hexFloat(x), hexFloat(y)});
}

void CGContextFillPath(CGContextRef ctx)
{
    record("CGContextFillPath", {pointerText(ctx)});
}

void CGContextFlush(CGContextRef ctx)
{
    record("CGContextFlush", {pointerText(ctx)});
}

void CGContextRelease(CGContextRef ctx)
{
    record("CGContextRelease", {pointerText(ctx)});
}

OSStatus SyncCGContextOriginWithPort(CGContextRef inContext, CGrafPtr port)
{
    record("SyncCGContextOriginWithPort", {pointerText(inContext), pointerText(port)});
    return -4321;
}

// The level is printed as a signed number, so the smallest value appears as -2147483648.
OSStatus SetWindowGroupLevel(WindowGroupRef inGroup, SInt32 inLevel)
{
    record("SetWindowGroupLevel", {pointerText(inGroup), std::to_string(inLevel)});
    return -4321;
}

OSStatus SetWindowGroup(WindowRef inWindow, WindowGroupRef inGroup)
{
    record("SetWindowGroup", {pointerText(inWindow), pointerText(inGroup)});
    return -4321;
}

WindowGroupRef GetWindowGroupOfClass(WindowClass windowClass)
{
    record("GetWindowGroupOfClass", {std::to_string(windowClass)});
    // Results that are handles count up from 0x6001, a different one for each function, so a
    // forward wired to the wrong callee also returns the wrong value.
    return reinterpret_cast<WindowGroupRef>(0x6001);
}

void CGDataProviderRelease(CGDataProviderRef provider)
{
    record("CGDataProviderRelease", {pointerText(provider)});
}

CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, size_t size, CGDataProviderReleaseDataCallback releaseData)
{
    // The callback is recorded by address and never called, so neither info nor data has to be
    // valid.
    record("CGDataProviderCreateWithData", {pointerText(info), pointerText(data), std::to_string(size), pointerText(reinterpret_cast<const void*>(releaseData))});
    return reinterpret_cast<CGDataProviderRef>(0x6002);
}

CGImageRef CGImageCreate(size_t width, size_t height, size_t bitsPerComponent, size_t bitsPerPixel, size_t bytesPerRow, CGColorSpaceRef colorspace, CGImageAlphaInfo alphaInfo, CGDataProviderRef provider, const float* decode, int shouldInterpolate, CGColorRenderingIntent intent)
{
    // The alpha setting is recorded as its number: kCGImageAlphaNoneSkipFirst appears as 6.
    record("CGImageCreate", {std::to_string(width), std::to_string(height), std::to_string(bitsPerComponent), std::to_string(bitsPerPixel), std::to_string(bytesPerRow), pointerText(colorspace), std::to_string(int(alphaInfo)), pointerText(provider), pointerText(decode), std::to_string(shouldInterpolate), std::to_string(intent)});
    return reinterpret_cast<CGImageRef>(0x6003);
}

void CGImageRelease(CGImageRef image)
{
    record("CGImageRelease", {pointerText(image)});
}

CGColorSpaceRef CGColorSpaceCreateDeviceRGB(void)
{
    record("CGColorSpaceCreateDeviceRGB", {});
    return reinterpret_cast<CGColorSpaceRef>(0x6004);
}

void CGContextDrawImage(CGContextRef ctx, CGRect rect, CGImageRef image)
{
    record("CGContextDrawImage", {pointerText(ctx), rectText(rect), pointerText(image)});
}

CGWindowLevel CGWindowLevelForKey(CGWindowLevelKey key)
{
    record("CGWindowLevelForKey", {std::to_string(key)});
    // Differs from the -4321 used as a status, so the two kinds of integer result cannot be
    // confused.
    return -77;
}

void CGContextFillRect(CGContextRef ctx, CGRect rect)
{
    record("CGContextFillRect", {pointerText(ctx), rectText(rect)});
}

void CGContextClearRect(CGContextRef ctx, CGRect rect)
{
    record("CGContextClearRect", {pointerText(ctx), rectText(rect)});
}

OSStatus CreateCGImageFromPixMaps(PixMapHandle inImage, PixMapHandle inMask, CGImageRef* outImage)
{
    // The address of the out value is recorded, not its content. The function then writes through
    // it, so callers must pass a real variable.
    record("CreateCGImageFromPixMaps", {pointerText(inImage), pointerText(inMask), pointerText(outImage)});
    *outImage = reinterpret_cast<CGImageRef>(0x6007);
    return -4321;
}

void CGContextClipToRect(CGContextRef ctx, CGRect rect)
{
    record("CGContextClipToRect", {pointerText(ctx), rectText(rect)});
}

void CGContextSetRGBFillColor(CGContextRef ctx, float r, float g, float b, float alpha)
{
    record("CGContextSetRGBFillColor", {pointerText(ctx), hexFloat(r), hexFloat(g), hexFloat(b), hexFloat(alpha)});
}

void CGContextSelectFont(CGContextRef ctx, const char* name, float size, CGTextEncoding textEncoding)
{
    // Building a std::string from a null pointer is undefined, so null becomes the text "(null)".
    // This lets a test pass null all the way through.
    record("CGContextSelectFont", {pointerText(ctx), std::string(name ? name : "(null)"), hexFloat(size), std::to_string(textEncoding)});
}

void CGContextShowTextAtPoint(CGContextRef ctx, float x, float y, const char* string, size_t length)
{
    // Reads up to the terminating zero whatever length says, so the string must be terminated even
    // when the length is shorter.
    record("CGContextShowTextAtPoint", {pointerText(ctx), hexFloat(x), hexFloat(y), std::string(string ? string : "(null)"), std::to_string(length)});
}

void CGColorSpaceRelease(CGColorSpaceRef cs)
{
    record("CGColorSpaceRelease", {pointerText(cs)});
}

CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent, size_t bytesPerRow, CGColorSpaceRef colorspace, CGImageAlphaInfo alphaInfo)
{
    record("CGBitmapContextCreate", {pointerText(data), std::to_string(width), std::to_string(height), std::to_string(bitsPerComponent), std::to_string(bytesPerRow), pointerText(colorspace), std::to_string(int(alphaInfo))});
    // The pixel memory is not touched, so a made-up data address is enough.
    return reinterpret_cast<CGContextRef>(0x6005);
}

} // extern "C"
