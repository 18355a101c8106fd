#ifndef PLATFORM_GRAPHICS_H
#define PLATFORM_GRAPHICS_H

/* A small drawing library over cairo with the C calls an outside player expects: bitmap and port
 * contexts, paths, rectangles, clipping, alpha, RGB fill colour, images from data providers, the
 * device RGB colour space, text, and window groups with levels.
 *
 * Coordinates have their origin at the bottom left of the context, y upwards.
 * Pixels of bitmap contexts and ports are 32-bit native-endian words 0xAARRGGBB (premultiplied).
 * 32-bit image data from providers is read as the same native-endian words: 0xAARRGGBB for "first"
 * alpha, 0xRRGGBBAA for "last", so an image made from a context's buffer with the context's alpha
 * setting draws what the context drew; 24-bit data is R,G,B bytes.
 *
 * Every call refuses a NULL object or a size that would overflow: calls with a status answer
 * paramErr (-50) or memFullErr (-108), calls with an object answer NULL, the rest do nothing.
 * Objects are reference counted; a release of NULL does nothing. Main thread only. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define GFX_EXPORT __attribute__((visibility("default")))
#else
#define GFX_EXPORT
#endif

typedef int32_t OSStatus;
typedef int32_t SInt32;
enum { noErr = 0, paramErr = -50, memFullErr = -108 };

typedef struct CGPoint { float x, y; } CGPoint;
typedef struct CGSize { float width, height; } CGSize;
typedef struct CGRect { CGPoint origin; CGSize size; } CGRect;

typedef struct GfxContext* CGContextRef;
typedef struct GfxImage* CGImageRef;
typedef struct GfxColorSpace* CGColorSpaceRef;
typedef struct GfxDataProvider* CGDataProviderRef;
typedef struct GfxPort* CGrafPtr;
typedef struct GfxWindow* WindowRef;
typedef struct GfxWindowGroup* WindowGroupRef;

typedef void (*CGDataProviderReleaseDataCallback)(void* info, const void* data, size_t size);

typedef enum CGImageAlphaInfo {
    kCGImageAlphaNone = 0,
    kCGImageAlphaPremultipliedLast = 1,
    kCGImageAlphaPremultipliedFirst = 2,
    kCGImageAlphaLast = 3,
    kCGImageAlphaFirst = 4,
    kCGImageAlphaNoneSkipLast = 5,
    kCGImageAlphaNoneSkipFirst = 6
} CGImageAlphaInfo;

typedef int32_t CGColorRenderingIntent;
enum { kCGRenderingIntentDefault = 0 };

typedef int32_t CGTextEncoding;
enum { kCGEncodingFontSpecific = 0, kCGEncodingMacRoman = 1 };

/* Pixel maps for CreateCGImageFromPixMaps: 32-bit pixels with bytes X,R,G,B in memory; a mask
 * has 8 bits per pixel (0 transparent .. 255 opaque) or 1 bit (set = opaque, high bit first). */
typedef struct GfxPixMap {
    void* baseAddr;
    int32_t rowBytes;
    int16_t top, left, bottom, right;
    int16_t pixelSize;
} GfxPixMap;
typedef GfxPixMap** PixMapHandle;

typedef int32_t CGWindowLevel;
typedef int32_t CGWindowLevelKey;
enum {
    kCGBaseWindowLevelKey = 0,
    kCGMinimumWindowLevelKey,
    kCGDesktopWindowLevelKey,
    kCGBackstopMenuLevelKey,
    kCGNormalWindowLevelKey,
    kCGFloatingWindowLevelKey,
    kCGTornOffMenuWindowLevelKey,
    kCGDockWindowLevelKey,
    kCGMainMenuWindowLevelKey,
    kCGStatusWindowLevelKey,
    kCGModalPanelWindowLevelKey,
    kCGPopUpMenuWindowLevelKey,
    kCGDraggingWindowLevelKey,
    kCGScreenSaverWindowLevelKey,
    kCGMaximumWindowLevelKey,
    kCGOverlayWindowLevelKey,
    kCGHelpWindowLevelKey,
    kCGUtilityWindowLevelKey,
    kCGDesktopIconWindowLevelKey,
    kCGCursorWindowLevelKey,
    kCGAssistiveTechHighWindowLevelKey,
    kCGNumberOfWindowLevelKeys
};
/* Levels that the window service tells apart; a level between two of them counts as the lower. */
enum {
    kGfxNormalWindowLevel = 0,
    kGfxFloatingWindowLevel = 3,
    kGfxModalPanelWindowLevel = 8,
    kGfxDockWindowLevel = 20,
    kGfxStatusWindowLevel = 25,
    kGfxPopUpMenuWindowLevel = 101,
    kGfxShieldingWindowLevel = 2147483628
};

typedef uint32_t WindowClass;
enum {
    kAlertWindowClass = 1,
    kMovableAlertWindowClass = 2,
    kModalWindowClass = 3,
    kMovableModalWindowClass = 4,
    kFloatingWindowClass = 5,
    kDocumentWindowClass = 6,
    kUtilityWindowClass = 8,
    kHelpWindowClass = 10,
    kSheetWindowClass = 11,
    kToolbarWindowClass = 12,
    kPlainWindowClass = 13,
    kOverlayWindowClass = 14
};

/* The calls forwarded by the graphics shim. */
GFX_EXPORT OSStatus CreateCGContextForPort(CGrafPtr inPort, CGContextRef* outContext);
GFX_EXPORT void CGContextBeginPath(CGContextRef ctx);
GFX_EXPORT void CGContextClosePath(CGContextRef ctx);
GFX_EXPORT void CGContextSetAlpha(CGContextRef ctx, float alpha);
GFX_EXPORT void CGContextMoveToPoint(CGContextRef ctx, float x, float y);
GFX_EXPORT void CGContextAddLineToPoint(CGContextRef ctx, float x, float y);
GFX_EXPORT void CGContextFillPath(CGContextRef ctx);
GFX_EXPORT void CGContextFlush(CGContextRef ctx);
GFX_EXPORT void CGContextRelease(CGContextRef ctx);
GFX_EXPORT OSStatus SyncCGContextOriginWithPort(CGContextRef inContext, CGrafPtr port);
GFX_EXPORT OSStatus SetWindowGroupLevel(WindowGroupRef inGroup, SInt32 inLevel);
GFX_EXPORT OSStatus SetWindowGroup(WindowRef inWindow, WindowGroupRef inGroup);
GFX_EXPORT WindowGroupRef GetWindowGroupOfClass(WindowClass windowClass);
GFX_EXPORT void CGDataProviderRelease(CGDataProviderRef provider);
GFX_EXPORT CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, size_t size,
                                                          CGDataProviderReleaseDataCallback releaseData);
GFX_EXPORT CGImageRef CGImageCreate(size_t width, size_t height, size_t bitsPerComponent, size_t bitsPerPixel,
                                    size_t bytesPerRow, CGColorSpaceRef colorspace, CGImageAlphaInfo alphaInfo,
                                    CGDataProviderRef provider, const float* decode, int shouldInterpolate,
                                    CGColorRenderingIntent intent);
GFX_EXPORT void CGImageRelease(CGImageRef image);
GFX_EXPORT CGColorSpaceRef CGColorSpaceCreateDeviceRGB(void);
GFX_EXPORT void CGContextDrawImage(CGContextRef ctx, CGRect rect, CGImageRef image);
GFX_EXPORT CGWindowLevel CGWindowLevelForKey(CGWindowLevelKey key);
GFX_EXPORT void CGContextFillRect(CGContextRef ctx, CGRect rect);
GFX_EXPORT void CGContextClearRect(CGContextRef ctx, CGRect rect);
GFX_EXPORT OSStatus CreateCGImageFromPixMaps(PixMapHandle inImage, PixMapHandle inMask, CGImageRef* outImage);
GFX_EXPORT void CGContextClipToRect(CGContextRef ctx, CGRect rect);
GFX_EXPORT void CGContextSetRGBFillColor(CGContextRef ctx, float r, float g, float b, float alpha);
GFX_EXPORT void CGContextSelectFont(CGContextRef ctx, const char* name, float size, CGTextEncoding textEncoding);
GFX_EXPORT void CGContextShowTextAtPoint(CGContextRef ctx, float x, float y, const char* string, size_t length);
GFX_EXPORT void CGColorSpaceRelease(CGColorSpaceRef cs);
GFX_EXPORT CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent,
                                              size_t bytesPerRow, CGColorSpaceRef colorspace,
                                              CGImageAlphaInfo alphaInfo);

/* Ours: ports (a tile or a window's surface) and windows. */

/* A port of width x height pixels, cleared to transparent; NULL for a size that does not fit. */
GFX_EXPORT CGrafPtr GfxPortCreate(int width, int height);
GFX_EXPORT void GfxPortDispose(CGrafPtr port);
GFX_EXPORT int GfxPortWidth(CGrafPtr port);
GFX_EXPORT int GfxPortHeight(CGrafPtr port);
/* The pixels (see above) and the bytes per row; NULL for NULL. */
GFX_EXPORT unsigned char* GfxPortPixels(CGrafPtr port, int* bytesPerRow);
/* The port's local origin (QuickDraw's SetOrigin): contexts take it up on SyncCGContextOriginWithPort. */
GFX_EXPORT void GfxPortSetOrigin(CGrafPtr port, int h, int v);
/* Called after a context on the port is flushed, so a window can show the new pixels. */
typedef void (*GfxPortFlushHandler)(void* owner, CGrafPtr port);
GFX_EXPORT void GfxPortSetFlushHandler(CGrafPtr port, GfxPortFlushHandler handler, void* owner);

/* A window over a port. applyLevel is called with the window's level whenever its group or the
 * group's level changes (the window service maps the level onto a real window). A new window is in
 * the document group. */
typedef void (*GfxWindowLevelHandler)(void* owner, CGWindowLevel level);
GFX_EXPORT WindowRef GfxWindowCreate(CGrafPtr port, GfxWindowLevelHandler applyLevel, void* owner);
GFX_EXPORT void GfxWindowDispose(WindowRef window);
GFX_EXPORT CGrafPtr GfxWindowGetPort(WindowRef window);
GFX_EXPORT WindowGroupRef GfxWindowGetGroup(WindowRef window);
GFX_EXPORT CGWindowLevel GfxWindowGetLevel(WindowRef window);

#ifdef __cplusplus
}
#endif

#endif
