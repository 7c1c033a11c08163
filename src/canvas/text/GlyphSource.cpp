#include "canvas/text/GlyphSource.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace scprivate
{
namespace
{
constexpr float unitsPerPixel = 64.0f;
constexpr int pointsPerInch = 72;
constexpr int stepsPerCurve = 8;

float toPixels (FT_Pos units) noexcept
{
    return float (units) / unitsPerPixel;
}

Vec2 toPoint (const FT_Vector* v) noexcept
{
    return { toPixels (v->x), toPixels (v->y) };
}

/** Continues the newest contour with a Bezier curve, of any degree (de Casteljau). */
template <typename... Vectors>
int curveTo (void* outline, const Vectors*... controlsAndEnd)
{
    auto& contour = static_cast<GlyphOutline*> (outline)->back();
    const std::array controls { contour.back(), toPoint (controlsAndEnd)... };
    constexpr int steps = controls.size() == 2 ? 1 : stepsPerCurve;

    for (int step = 1; step < steps; ++step)
    {
        auto p = controls;

        for (size_t degree = p.size() - 1; degree > 0; --degree)
            for (size_t i = 0; i < degree; ++i)
                p[i] += (p[i + 1] - p[i]) * (float (step) / steps);

        contour.push_back (p[0]);
    }

    contour.push_back (controls.back());
    return 0;
}

GlyphOutline flattenOutline (FT_Outline& source)
{
    using Vector = const FT_Vector*;

    FT_Outline_Funcs walk {};
    walk.move_to = [] (Vector to, void* outline)
    {
        static_cast<GlyphOutline*> (outline)->push_back ({ toPoint (to) });
        return 0;
    };
    walk.line_to = [] (Vector to, void* outline) { return curveTo (outline, to); };
    walk.conic_to = [] (Vector control, Vector to, void* outline) { return curveTo (outline, control, to); };
    walk.cubic_to = [] (Vector c1, Vector c2, Vector to, void* outline) { return curveTo (outline, c1, c2, to); };

    GlyphOutline outline;
    FT_Outline_Decompose (&source, &walk, &outline);
    return outline;
}

GlyphBitmap unpackBits (const FT_Bitmap& source)
{
    if (source.pixel_mode != FT_PIXEL_MODE_MONO)
        return {};

    GlyphBitmap bitmap { {}, int (source.width), int (source.rows) };

    for (int y = 0; y < bitmap.height; ++y)
        for (int x = 0; x < bitmap.width; ++x)
            bitmap.pixels.push_back ((source.buffer[y * source.pitch + x / 8] >> (7 - x % 8)) & 1);

    return bitmap;
}
} // namespace

GlyphSource::GlyphSource (agui::ResourceView font, float pixelSize, int supersample)
{
    const auto* bytes = reinterpret_cast<const FT_Byte*> (font.data());
    const auto resolution = FT_UInt (supersample * pointsPerInch);

    if (FT_Init_FreeType (&library) == FT_Err_Ok
        && FT_New_Memory_Face (library, bytes, FT_Long (font.size()), 0, &face) == FT_Err_Ok
        && FT_Set_Char_Size (face, 0, juce::roundToInt (pixelSize * unitsPerPixel), resolution, resolution)
               == FT_Err_Ok)
    {
        lineHeight = toPixels (face->size->metrics.height);
        ascender = toPixels (face->size->metrics.ascender);
    }
}

GlyphSource::~GlyphSource()
{
    // Closes the face too.
    FT_Done_FreeType (library);
}

RenderedGlyph GlyphSource::render (char32_t codePoint)
{
    if (FT_Load_Char (face, codePoint, FT_LOAD_NO_HINTING | FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != FT_Err_Ok)
        return {};

    auto& slot = *face->glyph;
    return { .bitmap = unpackBits (slot.bitmap),
             .bitmapTopLeft = { float (slot.bitmap_left), float (slot.bitmap_top) },
             .outline = flattenOutline (slot.outline),
             .bearing = { toPixels (slot.metrics.horiBearingX), toPixels (slot.metrics.horiBearingY) },
             .advance = toPixels (slot.metrics.horiAdvance) };
}
} // namespace scprivate
