/*
 * Carries out the context calls on cairo image surfaces, over a bitmap or over a port's surface.
 * Both kinds of context come from makeContext(), which sets the y-up matrix the drawing calls rely
 * on. Fill colour and alpha are only stored by their setters and meet in setFillSource() at
 * drawing time. The path under construction lives in the cairo context, where cairo_save does not
 * cover it: rectangle calls put it aside and back, while text and image calls discard it.
 */
#include "GraphicsPrivate.h"
#include "MacRomanTable.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// cairo's own limit for image surfaces.
constexpr size_t maxSide = 32767;

// Takes its own reference on the surface, so the caller still drops the one it holds, whether this
// succeeds or not.
GfxContext* makeContext(cairo_surface_t* surface)
{
    cairo_t* cr = cairo_create(surface);
    // cairo_create reports failure through the status of a non-null object, which still has to be
    // destroyed.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        return nullptr;
    }
    auto* ctx = new GfxContext;
    ctx->cr = cr;
    ctx->surface = cairo_surface_reference(surface);
    ctx->height = cairo_image_surface_get_height(surface);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_select_font_face(cr, "Helvetica", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    gfx::setBaseTransform(ctx, 0, 0);
    return ctx;
}

// A fill alpha of 0.5 under a context alpha of 0.5 paints at 0.25.
void setFillSource(GfxContext* ctx)
{
    cairo_set_source_rgba(ctx->cr, ctx->fill[0], ctx->fill[1], ctx->fill[2], ctx->fill[3] * ctx->alpha);
}

bool finite(float v) { return std::isfinite(v); }

// A cairo context stays in its first error for good and then draws nothing more, so NaN and
// infinity are kept out of its matrix and path.
bool usableRect(const CGRect& r)
{
    return finite(r.origin.x) && finite(r.origin.y) && finite(r.size.width) && finite(r.size.height);
}

// Runs a rectangle operation without disturbing the path being built.
template<typename F>
void withRect(GfxContext* ctx, const CGRect& rect, F operation)
{
    // The copy is in user coordinates, so the operation must leave the matrix as it found it for
    // the path to return to the same pixels.
    cairo_path_t* saved = cairo_copy_path(ctx->cr);
    cairo_new_path(ctx->cr);
    cairo_rectangle(ctx->cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    operation();
    cairo_new_path(ctx->cr);
    if (saved && saved->status == CAIRO_STATUS_SUCCESS)
        cairo_append_path(ctx->cr, saved);
    cairo_path_destroy(saved);
}

// The bytes as UTF-8 for cairo, up to the first NUL: Mac OS Roman through the suite's table,
// anything else one byte one character (Latin-1).
std::string toUtf8(const char* bytes, size_t length, CGTextEncoding encoding)
{
    std::string out;
    // One 16-bit unit becomes at most three UTF-8 bytes.
    out.reserve(length * 3);
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == 0)
            break;
        const char16_t u = encoding == kCGEncodingMacRoman ? MacRomanTable::toUnicode(c) : char16_t(c);
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
        } else if (u < 0x800) {
            // Two bytes: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else {
            // Three bytes: 0x20AC gives 0xE2, 0x82, 0xAC.
            out.push_back(static_cast<char>(0xE0 | (u >> 12)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

} // namespace

namespace gfx {

// Replaces the whole matrix, so repeated calls do not add up. Device y is height + originV - y:
// with height 100 and origin 0, y 0 lands on the bottom edge at 100 and y 100 at the top; with
// originV 10, y 10 lands on the bottom edge.
void setBaseTransform(GfxContext* ctx, double originH, double originV)
{
    cairo_matrix_t m;
    // y up from the bottom edge, shifted by the port's local origin
    cairo_matrix_init(&m, 1, 0, 0, -1, -originH, ctx->height + originV);
    cairo_set_matrix(ctx->cr, &m);
}

bool multiplyWithin(size_t a, size_t b, size_t limit, size_t* result)
{
    // Dividing first finds an overflow without causing one: for a limit of 10 and a of 3, a b of 4
    // exceeds 10 / 3 = 3 and is refused. A zero a skips the division.
    if (a != 0 && b > limit / a)
        return false;
    *result = a * b;
    return *result <= limit;
}

} // namespace gfx

extern "C" {

CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent,
                                   size_t bytesPerRow, CGColorSpaceRef colorspace, CGImageAlphaInfo alphaInfo)
{
    if (!colorspace || bitsPerComponent != 8 || width == 0 || height == 0 || width > maxSide || height > maxSide)
        return nullptr;
    cairo_format_t format;
    // Only the alpha-first layouts match cairo's native-endian words; other settings are refused.
    if (alphaInfo == kCGImageAlphaPremultipliedFirst)
        format = CAIRO_FORMAT_ARGB32;
    else if (alphaInfo == kCGImageAlphaNoneSkipFirst)
        format = CAIRO_FORMAT_RGB24;
    else
        return nullptr;
    size_t rowMinimum = 0;
    size_t total = 0;
    // A row needs 4 bytes per pixel, so 100 pixels take at least 400, and cairo wants the stride
    // in multiples of 4. Both limits also keep the casts to int below in range.
    if (!gfx::multiplyWithin(width, 4, std::numeric_limits<int>::max(), &rowMinimum) || bytesPerRow < rowMinimum
        || bytesPerRow % 4 != 0 || bytesPerRow > static_cast<size_t>(std::numeric_limits<int>::max())
        || !gfx::multiplyWithin(bytesPerRow, height, std::numeric_limits<ptrdiff_t>::max(), &total))
        return nullptr;

    cairo_surface_t* surface;
    // The caller's buffer is drawn into directly and must outlive the surface. Without one, cairo
    // allocates cleared pixels with a stride of its own, and bytesPerRow has only been checked.
    if (data) {
        surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(data), format, int(width),
                                                      int(height), int(bytesPerRow));
    } else {
        surface = cairo_image_surface_create(format, int(width), int(height));
    }
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    GfxContext* ctx = makeContext(surface);
    cairo_surface_destroy(surface);
    return ctx;
}

OSStatus CreateCGContextForPort(CGrafPtr inPort, CGContextRef* outContext)
{
    if (!inPort || !outContext || !inPort->surface)
        return paramErr;
    GfxContext* ctx = makeContext(inPort->surface);
    if (!ctx)
        return memFullErr;
    // The link lets CGContextFlush reach the port's handler. The transform is set again because
    // makeContext() assumed an origin of 0, 0.
    ctx->port = inPort;
    gfx::setBaseTransform(ctx, inPort->originH, inPort->originV);
    *outContext = ctx;
    return noErr;
}

OSStatus SyncCGContextOriginWithPort(CGContextRef inContext, CGrafPtr port)
{
    if (!inContext || !port)
        return paramErr;
    // The clip and the path stay as they are; only the origin moves.
    gfx::setBaseTransform(inContext, port->originH, port->originV);
    return noErr;
}

void CGContextRelease(CGContextRef ctx)
{
    if (!ctx || --ctx->references > 0)
        return;
    // Finishes drawing into the pixels before the surface goes; the port's handler is not called
    // on release.
    cairo_surface_flush(ctx->surface);
    cairo_destroy(ctx->cr);
    cairo_surface_destroy(ctx->surface);
    delete ctx;
}

void CGContextFlush(CGContextRef ctx)
{
    if (!ctx)
        return;
    // Pending drawing has to reach the pixels before the handler shows them.
    cairo_surface_flush(ctx->surface);
    if (ctx->port && ctx->port->flushHandler)
        ctx->port->flushHandler(ctx->port->flushOwner, ctx->port);
}

void CGContextBeginPath(CGContextRef ctx)
{
    if (ctx)
        cairo_new_path(ctx->cr);
}

void CGContextClosePath(CGContextRef ctx)
{
    if (ctx)
        cairo_close_path(ctx->cr);
}

void CGContextMoveToPoint(CGContextRef ctx, float x, float y)
{
    if (ctx && finite(x) && finite(y))
        cairo_move_to(ctx->cr, x, y);
}

void CGContextAddLineToPoint(CGContextRef ctx, float x, float y)
{
    if (ctx && finite(x) && finite(y))
        cairo_line_to(ctx->cr, x, y);
}

void CGContextFillPath(CGContextRef ctx)
{
    if (!ctx)
        return;
    setFillSource(ctx);
    // Filling also empties the path, so another fill needs a new one.
    cairo_fill(ctx->cr);
}

void CGContextSetAlpha(CGContextRef ctx, float alpha)
{
    // std::clamp would let NaN through, so it is turned away first and the old alpha stays;
    // infinity becomes 1.
    if (ctx && !std::isnan(alpha))
        ctx->alpha = std::clamp(double(alpha), 0.0, 1.0);
}

void CGContextSetRGBFillColor(CGContextRef ctx, float r, float g, float b, float alpha)
{
    if (!ctx)
        return;
    const float in[4] = {r, g, b, alpha};
    for (int i = 0; i < 4; ++i)
        ctx->fill[i] = std::isnan(in[i]) ? 0.0 : std::clamp(double(in[i]), 0.0, 1.0);
}

void CGContextFillRect(CGContextRef ctx, CGRect rect)
{
    if (!ctx || !usableRect(rect))
        return;
    withRect(ctx, rect, [ctx] {
        setFillSource(ctx);
        cairo_fill(ctx->cr);
    });
}

// The clear operator ignores the source, so no fill colour is set. Save and restore keep that
// operator from reaching later fills.
void CGContextClearRect(CGContextRef ctx, CGRect rect)
{
    if (!ctx || !usableRect(rect))
        return;
    withRect(ctx, rect, [ctx] {
        cairo_save(ctx->cr);
        cairo_set_operator(ctx->cr, CAIRO_OPERATOR_CLEAR);
        cairo_fill(ctx->cr);
        cairo_restore(ctx->cr);
    });
}

void CGContextClipToRect(CGContextRef ctx, CGRect rect)
{
    if (!ctx || !usableRect(rect))
        return;
    // cairo intersects the new clip with the current one, so a second rectangle leaves just the
    // overlap.
    withRect(ctx, rect, [ctx] { cairo_clip(ctx->cr); });
}

void CGContextSelectFont(CGContextRef ctx, const char* name, float size, CGTextEncoding textEncoding)
{
    // A refused name or size leaves the earlier font, size and encoding in force.
    if (!ctx || !name || !std::isfinite(size) || size <= 0)
        return;
    cairo_select_font_face(ctx->cr, name, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(ctx->cr, size);
    ctx->encoding = textEncoding;
}

void CGContextShowTextAtPoint(CGContextRef ctx, float x, float y, const char* string, size_t length)
{
    // The cap of 1,048,576 bytes bounds the buffer in toUtf8(), which reserves three times the
    // length.
    if (!ctx || !string || length == 0 || !finite(x) || !finite(y) || length > (1u << 20))
        return;
    const std::string text = toUtf8(string, length, ctx->encoding);
    cairo_save(ctx->cr);
    cairo_new_path(ctx->cr);
    // The start point is set before the flip; after it, the same numbers would land at -y.
    cairo_move_to(ctx->cr, x, y);
    // Glyphs stand upright in the y-up space.
    cairo_scale(ctx->cr, 1, -1);
    setFillSource(ctx);
    cairo_show_text(ctx->cr, text.c_str());
    cairo_restore(ctx->cr);
}

void CGContextDrawImage(CGContextRef ctx, CGRect rect, CGImageRef image)
{
    // A zero side would give a matrix that cannot be inverted, which cairo treats as an error.
    if (!ctx || !image || !usableRect(rect) || rect.size.width == 0 || rect.size.height == 0)
        return;
    const int w = cairo_image_surface_get_width(image->surface);
    const int h = cairo_image_surface_get_height(image->surface);
    cairo_save(ctx->cr);
    cairo_new_path(ctx->cr);
    // The image's first row lies at the rectangle's top.
    cairo_translate(ctx->cr, rect.origin.x, rect.origin.y + rect.size.height);
    // An image 10 rows high in a rectangle at y 5 with height 20 starts at 25 and scales by -2:
    // row 0 lies at 25, the end of the last row at 5.
    cairo_scale(ctx->cr, rect.size.width / w, -rect.size.height / h);
    cairo_set_source_surface(ctx->cr, image->surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(ctx->cr), image->interpolate ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    // Smoothing at the borders repeats the edge pixels instead of blending with transparency.
    // Padding reaches without end, so the clip below holds the paint to the image's own area.
    cairo_pattern_set_extend(cairo_get_source(ctx->cr), CAIRO_EXTEND_PAD);
    cairo_rectangle(ctx->cr, 0, 0, w, h);
    cairo_clip(ctx->cr);
    cairo_paint_with_alpha(ctx->cr, ctx->alpha);
    cairo_restore(ctx->cr);
}

} // extern "C"
