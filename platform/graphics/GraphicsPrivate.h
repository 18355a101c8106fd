#pragma once

#include "Graphics.h"

#include <cairo.h>

#include <atomic>
#include <string>
#include <vector>

struct GfxColorSpace {
    std::atomic<int> references{1};
};

struct GfxDataProvider {
    std::atomic<int> references{1};
    void* info = nullptr;
    const void* data = nullptr;
    size_t size = 0;
    CGDataProviderReleaseDataCallback release = nullptr;
};

struct GfxImage {
    std::atomic<int> references{1};
    cairo_surface_t* surface = nullptr; // ARGB32, premultiplied
    bool interpolate = false;
};

struct GfxPort {
    cairo_surface_t* surface = nullptr;
    int originH = 0;
    int originV = 0;
    GfxPortFlushHandler flushHandler = nullptr;
    void* flushOwner = nullptr;
};

struct GfxContext {
    std::atomic<int> references{1};
    cairo_t* cr = nullptr;
    cairo_surface_t* surface = nullptr;
    int height = 0;
    CGrafPtr port = nullptr; // for port contexts
    double fill[4] = {0, 0, 0, 1};
    double alpha = 1;
    CGTextEncoding encoding = kCGEncodingFontSpecific;
};

namespace gfx {
// The transform from the context's bottom-left space to the surface's top-left pixels.
void setBaseTransform(GfxContext* ctx, double originH, double originV);
// a * b without overflow past limit; false when it would.
bool multiplyWithin(size_t a, size_t b, size_t limit, size_t* result);
}
