#pragma once

#include "canvas/text/SdfGenerator.h"
#include "gui/text/FreeTypeFaces.h"

namespace scprivate
{
/** One glyph as a font renders it, unhinted and with one bit a pixel. Lengths are those pixels, and y grows upwards. */
struct RenderedGlyph
{
    GlyphBitmap bitmap;
    Vec2 bitmapTopLeft; ///< From the pen.
    GlyphOutline outline;
    Vec2 bearing; ///< From the pen to the top left corner of the outline.
    float advance = 0.0f;
};

/** A font at one size. It has a FreeType library of its own, so any thread may close it. */
class GlyphSource
{
public:
    /** The bytes must outlive the source. An em is `pixelSize * supersample` pixels. */
    GlyphSource (agui::ResourceView font, float pixelSize, int supersample);
    GlyphSource (const GlyphSource&) = delete;
    ~GlyphSource();

    /** Both are 0 if the font could not be opened at that size. */
    float getLineHeight() const noexcept { return lineHeight; }
    float getAscender() const noexcept { return ascender; }

    /** A glyph that cannot be loaded is empty. */
    RenderedGlyph render (char32_t codePoint);

private:
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    float lineHeight = 0.0f, ascender = 0.0f;
};
} // namespace scprivate
