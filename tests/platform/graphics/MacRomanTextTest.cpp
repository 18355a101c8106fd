#include "Graphics.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 48, kHeight = 40, kBaseline = 10, kSize = 26;

// One character drawn through the library from its Mac OS Roman byte, in red on clear pixels.
std::vector<uint32_t> drawnFromByte(const char* font, unsigned char byte)
{
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight, 0);
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    CGContextRef ctx = CGBitmapContextCreate(pixels.data(), kWidth, kHeight, 8, kWidth * 4, rgb,
                                             kCGImageAlphaPremultipliedFirst);
    CGContextSetRGBFillColor(ctx, 1, 0, 0, 1);
    CGContextSelectFont(ctx, font, kSize, kCGEncodingMacRoman);
    const char text[] = {char(byte)};
    CGContextShowTextAtPoint(ctx, 4, kBaseline, text, 1);
    CGContextFlush(ctx);
    CGContextRelease(ctx);
    CGColorSpaceRelease(rgb);
    return pixels;
}

// The character Apple's table gives that byte, drawn by cairo itself at the same place.
std::vector<uint32_t> drawnFromText(const char* font, const std::string& utf8)
{
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight, 0);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                                   CAIRO_FORMAT_ARGB32, kWidth, kHeight, kWidth * 4);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, font, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, kSize);
    cairo_set_source_rgba(cr, 1, 0, 0, 1);
    cairo_move_to(cr, 4, kHeight - kBaseline);
    cairo_show_text(cr, utf8.c_str());
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return pixels;
}

// Whether the face fontconfig picks for that name has a glyph of its own for the text (not the
// missing-glyph box): otherwise both sides would draw the same box and prove nothing.
bool hasGlyphs(const char* font, const std::string& utf8)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, font, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, kSize);
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    bool found = cairo_scaled_font_text_to_glyphs(cairo_get_scaled_font(cr), 0, 0, utf8.c_str(), int(utf8.size()),
                                                  &glyphs, &count, nullptr, nullptr, nullptr)
                 == CAIRO_STATUS_SUCCESS
              && count > 0;
    for (int i = 0; i < count; ++i)
        found = found && glyphs[i].index != 0;
    cairo_glyph_free(glyphs);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return found;
}

// The OpenType Standard Symbols PS has no Apple logo; its Type 1 twin (same package) has one, so
// fontconfig is told to leave the first out while this fixture lives. cairo keeps the faces it
// resolved, so its caches are emptied on the way in and out.
class MacRomanText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = FcConfigReference(nullptr);
        FcConfig* config = FcConfigCreate();
        const char* xml = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <selectfont><rejectfont><glob>*/StandardSymbolsPS.otf</glob></rejectfont></selectfont>
</fontconfig>)";
        ASSERT_TRUE(FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(xml), FcTrue));
        ASSERT_TRUE(FcConfigBuildFonts(config));
        ASSERT_TRUE(FcConfigSetCurrent(config));
        FcConfigDestroy(config); // the current configuration holds it now
        cairo_debug_reset_static_data();
    }
    void TearDown() override
    {
        if (m_previous) {
            FcConfigSetCurrent(m_previous);
            FcConfigDestroy(m_previous);
        }
        cairo_debug_reset_static_data();
    }

private:
    FcConfig* m_previous = nullptr;
};

// Every byte is drawn as the character Apple's Mac OS Roman gives it: where glibc's "MACINTOSH"
// table differs (0xC6, 0xF0) and a few of the bytes where Latin-1 would differ.
TEST_F(MacRomanText, BytesAreDrawnAsApplesCharacters)
{
    const struct {
        unsigned char byte;
        const char* utf8;
        const char* font;
    } cases[] = {
        {0xC6, "\u2206", "DejaVu Sans"},         // increment, not the Greek capital delta
        {0xF0, "\uF8FF", "Standard Symbols PS"}, // the Apple logo, not U+E01E
        {0xDB, "\u20AC", "DejaVu Sans"},         // the euro sign of the current table
        {0xA5, "\u2022", "DejaVu Sans"},
        {0xD2, "\u201C", "DejaVu Sans"},
        {0x80, "\u00C4", "DejaVu Sans"},
        {0x41, "A", "DejaVu Sans"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("byte 0x" + [&] {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", c.byte);
            return std::string(hex);
        }());
        ASSERT_TRUE(hasGlyphs(c.font, c.utf8)) << c.font << " has no glyph for the character";
        EXPECT_EQ(drawnFromByte(c.font, c.byte), drawnFromText(c.font, c.utf8));
    }
}

} // namespace
