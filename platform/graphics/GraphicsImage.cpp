/*
 * Turns pixels in a caller's memory into reference-counted images backed by premultiplied ARGB32
 * cairo surfaces. Both routes, raw data through a provider and a pix map with a mask, check the
 * sizes first, then allocate a surface, convert it row by row and hand it to imageFromSurface. The
 * pixels are copied, so an image keeps no hold on its provider or pix maps. Objects start with one
 * reference, and their release functions free them when the last is dropped.
 */
#include "GraphicsPrivate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr size_t maxSide = 32767;

// Components must already be 0 to 255, or they would spill into the neighbouring byte of the word.
// Adding 127 rounds to nearest instead of down: 100 at alpha 128 gives (12800 + 127) / 255 = 50.
uint32_t premultiplied(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    r = (r * a + 127) / 255;
    g = (g * a + 127) / 255;
    b = (b * a + 127) / 255;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Per-component lookup for a decode array (pairs of minimum and maximum for R, G and B).
void buildDecodeTables(const float* decode, uint8_t tables[3][256])
{
    for (int c = 0; c < 3; ++c) {
        for (int v = 0; v < 256; ++v) {
            if (!decode) {
                tables[c][v] = uint8_t(v);
                continue;
            }
            double lo = decode[2 * c], hi = decode[2 * c + 1];
            // A pair with an infinity or NaN falls back to 0 to 1, as clamp and lround could not
            // make a usable byte of it.
            if (!std::isfinite(lo) || !std::isfinite(hi)) {
                lo = 0;
                hi = 1;
            }
            double out = lo + (v / 255.0) * (hi - lo);
            out = std::clamp(out, 0.0, 1.0);
            tables[c][v] = uint8_t(std::lround(out * 255));
        }
    }
}

// Takes over the caller's reference to the surface. Cairo has to be told that the pixels were
// written behind its back before it draws from them.
GfxImage* imageFromSurface(cairo_surface_t* surface, bool interpolate)
{
    cairo_surface_mark_dirty(surface);
    auto* image = new GfxImage;
    image->surface = surface;
    image->interpolate = interpolate;
    return image;
}

} // namespace

extern "C" {

CGColorSpaceRef CGColorSpaceCreateDeviceRGB(void)
{
    return new GfxColorSpace;
}

void CGColorSpaceRelease(CGColorSpaceRef cs)
{
    if (cs && --cs->references == 0)
        delete cs;
}

// Keeps the pointer, not a copy, so the data must stay valid until the release callback runs. On
// null data the callback is not called and the caller still owns info.
CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, size_t size,
                                               CGDataProviderReleaseDataCallback releaseData)
{
    if (!data)
        return nullptr;
    auto* provider = new GfxDataProvider;
    provider->info = info;
    provider->data = data;
    provider->size = size;
    provider->release = releaseData;
    return provider;
}

void CGDataProviderRelease(CGDataProviderRef provider)
{
    if (!provider || --provider->references > 0)
        return;
    // The callback runs before the delete because its arguments are read from the provider.
    if (provider->release)
        provider->release(provider->info, provider->data, provider->size);
    delete provider;
}

// The provider is only read during the call, so the caller still releases its own reference. The
// colour space has to be present but does not affect the conversion.
CGImageRef CGImageCreate(size_t width, size_t height, size_t bitsPerComponent, size_t bitsPerPixel,
                         size_t bytesPerRow, CGColorSpaceRef colorspace, CGImageAlphaInfo alphaInfo,
                         CGDataProviderRef provider, const float* decode, int shouldInterpolate,
                         CGColorRenderingIntent intent)
{
    (void)intent;
    if (!colorspace || !provider || bitsPerComponent != 8 || width == 0 || height == 0 || width > maxSide
        || height > maxSide)
        return nullptr;
    const bool alphaFirst = alphaInfo == kCGImageAlphaPremultipliedFirst || alphaInfo == kCGImageAlphaFirst
                            || alphaInfo == kCGImageAlphaNoneSkipFirst;
    const bool hasAlpha = alphaInfo == kCGImageAlphaPremultipliedFirst || alphaInfo == kCGImageAlphaFirst
                          || alphaInfo == kCGImageAlphaPremultipliedLast || alphaInfo == kCGImageAlphaLast;
    const bool premultipliedData = alphaInfo == kCGImageAlphaPremultipliedFirst
                                   || alphaInfo == kCGImageAlphaPremultipliedLast;
    size_t bytesPerPixel;
    if (alphaInfo == kCGImageAlphaNone && bitsPerPixel == 24)
        bytesPerPixel = 3;
    else if (alphaInfo != kCGImageAlphaNone && alphaInfo <= kCGImageAlphaNoneSkipFirst && bitsPerPixel == 32)
        bytesPerPixel = 4;
    else
        return nullptr;
    size_t rowMinimum = 0, needed = 0;
    // The first product checks that a row of pixels fits in bytesPerRow; the second leaves room
    // for adding the last row without overflow. For 10 x 4 pixels of 3 bytes with 32-byte rows,
    // needed is 32 * 3 + 30 = 126, not 128.
    if (!gfx::multiplyWithin(width, bytesPerPixel, bytesPerRow, &rowMinimum)
        || !gfx::multiplyWithin(bytesPerRow, height - 1, std::numeric_limits<size_t>::max() - rowMinimum, &needed))
        return nullptr;
    needed += rowMinimum; // the last row need not be padded
    if (needed > provider->size)
        return nullptr;

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width), int(height));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    uint8_t tables[3][256];
    buildDecodeTables(decode, tables);
    const auto* src = static_cast<const uint8_t*>(provider->data);
    unsigned char* dst = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* in = src + y * bytesPerRow;
        auto* out = reinterpret_cast<uint32_t*>(dst + y * size_t(stride));
        for (size_t x = 0; x < width; ++x, in += bytesPerPixel) {
            uint32_t a = 255, r, g, b;
            if (bytesPerPixel == 3) {
                r = in[0], g = in[1], b = in[2];
            } else {
                // Native-endian words, as bitmap contexts store them, so a context's buffer reads back as drawn.
                uint32_t word;
                // Copied bytewise because the caller's rows need not be aligned for a 32-bit read.
                std::memcpy(&word, in, 4);
                // The word 0x80402010 has alpha 0x80 when alpha comes first, and alpha 0x10 when
                // it comes last.
                if (alphaFirst)
                    a = word >> 24, r = (word >> 16) & 0xFF, g = (word >> 8) & 0xFF, b = word & 0xFF;
                else
                    r = word >> 24, g = (word >> 16) & 0xFF, b = (word >> 8) & 0xFF, a = word & 0xFF;
            }
            // In the skip formats the fourth byte is padding, whatever it holds.
            if (!hasAlpha)
                a = 255;
            // Zero alpha would divide by zero, and such a pixel comes out as 0 anyway. The cap at
            // 255 handles components larger than their alpha: 200 at alpha 100 would give 510.
            if (premultipliedData && a != 0) {
                // Back to straight colour so the decode applies to it, then premultiplied again.
                r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
                g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
                b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
            }
            out[x] = premultiplied(a, tables[0][r], tables[1][g], tables[2][b]);
        }
    }
    return imageFromSurface(surface, shouldInterpolate != 0);
}

void CGImageRelease(CGImageRef image)
{
    if (!image || --image->references > 0)
        return;
    cairo_surface_destroy(image->surface);
    delete image;
}

// Joins straight colour from inImage with alpha from inMask. The two bounds must agree in size but
// not in position. On success the caller owns the one reference; on failure outImage is left
// untouched.
OSStatus CreateCGImageFromPixMaps(PixMapHandle inImage, PixMapHandle inMask, CGImageRef* outImage)
{
    if (!inImage || !*inImage || !inMask || !*inMask || !outImage)
        return paramErr;
    const GfxPixMap& pm = **inImage;
    const GfxPixMap& mask = **inMask;
    const int width = int(pm.right) - pm.left;
    const int height = int(pm.bottom) - pm.top;
    if (!pm.baseAddr || pm.pixelSize != 32 || width <= 0 || height <= 0 || pm.rowBytes < width * 4)
        return paramErr;
    if (!mask.baseAddr || int(mask.right) - mask.left != width || int(mask.bottom) - mask.top != height)
        return paramErr;
    // A 1-bit row needs its width rounded up to whole bytes: 10 pixels take 2.
    if (!((mask.pixelSize == 8 && mask.rowBytes >= width) || (mask.pixelSize == 1 && mask.rowBytes >= (width + 7) / 8)))
        return paramErr;

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return memFullErr;
    }
    unsigned char* dst = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        const auto* in = static_cast<const uint8_t*>(pm.baseAddr) + size_t(y) * size_t(pm.rowBytes);
        const auto* m = static_cast<const uint8_t*>(mask.baseAddr) + size_t(y) * size_t(mask.rowBytes);
        auto* out = reinterpret_cast<uint32_t*>(dst + size_t(y) * size_t(stride));
        for (int x = 0; x < width; ++x) {
            // One-bit masks run from the high bit down, so x = 10 reads bit 5 of byte 1; a set bit
            // means opaque.
            const uint32_t a = mask.pixelSize == 8 ? m[x] : ((m[x / 8] >> (7 - x % 8)) & 1) * 255;
            // The first byte of each source pixel is skipped. Colour is read byte by byte, so its
            // order does not depend on the machine's endianness.
            out[x] = premultiplied(a, in[4 * x + 1], in[4 * x + 2], in[4 * x + 3]);
        }
    }
    *outImage = imageFromSurface(surface, false);
    return noErr;
}

} // extern "C"
