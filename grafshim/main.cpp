// Forwards each "TN_" call to the drawing library call of the same name, arguments and result
// untouched; the checks are the drawing library's.
#include "Graphics.h"

// C linkage keeps the names unmangled, so they can be looked up as written; default visibility
// exports them even from a build that hides symbols.
#define TN_EXPORT extern "C" __attribute__((visibility("default")))

// The return value is only the status; the context comes back through outContext. By the Create
// rule it belongs to the caller, who gives it up with TN_CGContextRelease.
TN_EXPORT OSStatus TN_CreateCGContextForPort(CGrafPtr inPort, CGContextRef* outContext)
{
    return CreateCGContextForPort(inPort, outContext);
}

// The path is state kept in the context. This call starts an empty one, the move and line calls
// extend it, closing joins it to its start, and filling uses it up, so the next shape must add its
// points again.
TN_EXPORT void TN_CGContextBeginPath(CGContextRef ctx)
{
    CGContextBeginPath(ctx);
}

TN_EXPORT void TN_CGContextClosePath(CGContextRef ctx)
{
    CGContextClosePath(ctx);
}

TN_EXPORT void TN_CGContextSetAlpha(CGContextRef ctx, float alpha)
{
    CGContextSetAlpha(ctx, alpha);
}

TN_EXPORT void TN_CGContextMoveToPoint(CGContextRef ctx, float x, float y)
{
    CGContextMoveToPoint(ctx, x, y);
}

TN_EXPORT void TN_CGContextAddLineToPoint(CGContextRef ctx, float x, float y)
{
    CGContextAddLineToPoint(ctx, x, y);
}

TN_EXPORT void TN_CGContextFillPath(CGContextRef ctx)
{
    CGContextFillPath(ctx);
}

TN_EXPORT void TN_CGContextFlush(CGContextRef ctx)
{
    CGContextFlush(ctx);
}

TN_EXPORT void TN_CGContextRelease(CGContextRef ctx)
{
    CGContextRelease(ctx);
}

TN_EXPORT OSStatus TN_SyncCGContextOriginWithPort(CGContextRef inContext, CGrafPtr port)
{
    return SyncCGContextOriginWithPort(inContext, port);
}

TN_EXPORT OSStatus TN_SetWindowGroupLevel(WindowGroupRef inGroup, SInt32 inLevel)
{
    return SetWindowGroupLevel(inGroup, inLevel);
}

TN_EXPORT OSStatus TN_SetWindowGroup(WindowRef inWindow, WindowGroupRef inGroup)
{
    return SetWindowGroup(inWindow, inGroup);
}

TN_EXPORT WindowGroupRef TN_GetWindowGroupOfClass(WindowClass windowClass)
{
    return GetWindowGroupOfClass(windowClass);
}

TN_EXPORT void TN_CGDataProviderRelease(CGDataProviderRef provider)
{
    CGDataProviderRelease(provider);
}

// The bytes are not copied: they must stay valid until the provider is done with them, which is
// when releaseData is called with the same info pointer.
TN_EXPORT CGDataProviderRef TN_CGDataProviderCreateWithData(void* info, const void* data, size_t size, CGDataProviderReleaseDataCallback releaseData)
{
    return CGDataProviderCreateWithData(info, data, size, releaseData);
}

// A row may be padded, so bytesPerRow can exceed width times bitsPerPixel / 8: 10 pixels of 32
// bits need at least 40 bytes. The image keeps its own hold on the provider, so the caller may
// release its reference afterwards.
TN_EXPORT CGImageRef TN_CGImageCreate(size_t width, size_t height, size_t bitsPerComponent, size_t bitsPerPixel, size_t bytesPerRow, CGColorSpaceRef colorspace, CGImageAlphaInfo alphaInfo, CGDataProviderRef provider, const float* decode, int shouldInterpolate, CGColorRenderingIntent intent)
{
    return CGImageCreate(width, height, bitsPerComponent, bitsPerPixel, bytesPerRow, colorspace, alphaInfo, provider, decode, shouldInterpolate, intent);
}

TN_EXPORT void TN_CGImageRelease(CGImageRef image)
{
    CGImageRelease(image);
}

TN_EXPORT CGColorSpaceRef TN_CGColorSpaceCreateDeviceRGB(void)
{
    return CGColorSpaceCreateDeviceRGB();
}

TN_EXPORT void TN_CGContextDrawImage(CGContextRef ctx, CGRect rect, CGImageRef image)
{
    CGContextDrawImage(ctx, rect, image);
}

TN_EXPORT CGWindowLevel TN_CGWindowLevelForKey(CGWindowLevelKey key)
{
    return CGWindowLevelForKey(key);
}

TN_EXPORT void TN_CGContextFillRect(CGContextRef ctx, CGRect rect)
{
    CGContextFillRect(ctx, rect);
}

TN_EXPORT void TN_CGContextClearRect(CGContextRef ctx, CGRect rect)
{
    CGContextClearRect(ctx, rect);
}

TN_EXPORT OSStatus TN_CreateCGImageFromPixMaps(PixMapHandle inImage, PixMapHandle inMask, CGImageRef* outImage)
{
    return CreateCGImageFromPixMaps(inImage, inMask, outImage);
}

// Clipping intersects with the clip already set, so a later call can narrow the area but not widen
// it.
TN_EXPORT void TN_CGContextClipToRect(CGContextRef ctx, CGRect rect)
{
    CGContextClipToRect(ctx, rect);
}

TN_EXPORT void TN_CGContextSetRGBFillColor(CGContextRef ctx, float r, float g, float b, float alpha)
{
    CGContextSetRGBFillColor(ctx, r, g, b, alpha);
}

TN_EXPORT void TN_CGContextSelectFont(CGContextRef ctx, const char* name, float size, CGTextEncoding textEncoding)
{
    CGContextSelectFont(ctx, name, size, textEncoding);
}

// The length counts bytes, not characters, and no closing zero is needed. The bytes are read in
// the encoding given to TN_CGContextSelectFont, which therefore comes first.
TN_EXPORT void TN_CGContextShowTextAtPoint(CGContextRef ctx, float x, float y, const char* string, size_t length)
{
    CGContextShowTextAtPoint(ctx, x, y, string, length);
}

TN_EXPORT void TN_CGColorSpaceRelease(CGColorSpaceRef cs)
{
    CGColorSpaceRelease(cs);
}

// When the caller passes its own memory, it must hold bytesPerRow times height bytes and outlive
// the context: 16 rows of 64 bytes take 1024.
TN_EXPORT CGContextRef TN_CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent, size_t bytesPerRow, CGColorSpaceRef colorspace, CGImageAlphaInfo alphaInfo)
{
    return CGBitmapContextCreate(data, width, height, bitsPerComponent, bytesPerRow, colorspace, alphaInfo);
}
