/*
 * Turns a line of text into an image with FreeType and draws it on whole physical pixels. Setters
 * mark the image as dirty, `getImage` renders it again when it is next needed, and `draw` first
 * brings the pixel scale up to date. Rendering borrows the calling thread's shared face, so it
 * sets the face's size before use and clears its transform afterwards.
 */
#include "gui/text/FreeTypeTextImage.h"

#include "gui/text/Fonts.h"
#include "gui/text/FreeTypeFaces.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <iostream>

namespace
{
constexpr int fractionBits = 6; // FreeType's 26.6 fixed point
constexpr int onePixel = 1 << fractionBits;
constexpr float pointsPerInch = 72.0f;

int wholePixels (FT_Pos fixedPoint)
{
    return int (fixedPoint >> fractionBits);
}

// Subpixel bitmaps hold three samples per pixel along one axis: an LCD bitmap 30 samples wide
// covers 10 pixels.
juce::Rectangle<int> pixelBoundsOf (const FT_Bitmap& glyph)
{
    return { int (glyph.width) / (glyph.pixel_mode == FT_PIXEL_MODE_LCD ? 3 : 1),
             int (glyph.rows) / (glyph.pixel_mode == FT_PIXEL_MODE_LCD_V ? 3 : 1) };
}

juce::Colour glyphPixel (const FT_Bitmap& glyph, int x, int y, juce::Colour ink)
{
    const auto byteAt = [&] (int column, int row) { return glyph.buffer[row * std::abs (glyph.pitch) + column]; };

    switch (glyph.pixel_mode)
    {
        // The leftmost pixel is the highest bit, so x = 10 tests mask 0x20 of byte 1.
        case FT_PIXEL_MODE_MONO: return (byteAt (x / 8, y) & (0x80 >> (x % 8))) != 0 ? ink : juce::Colour();
        case FT_PIXEL_MODE_GRAY: return ink.withAlpha (byteAt (x, y));
        case FT_PIXEL_MODE_LCD: return { byteAt (3 * x, y), byteAt (3 * x + 1, y), byteAt (3 * x + 2, y) };
        case FT_PIXEL_MODE_LCD_V: return { byteAt (x, 3 * y), byteAt (x, 3 * y + 1), byteAt (x, 3 * y + 2) };
        default: return ink;
    }
}

void blitGlyph (const juce::Image::BitmapData& line, const FT_Bitmap& glyph, juce::Point<int> topLeft, juce::Colour ink)
{
    if (glyph.pitch == 0)
        return;

    // Cropping to the line keeps a glyph that overhangs it from being written outside the image's
    // memory.
    const auto visible = (pixelBoundsOf (glyph) + topLeft).getIntersection ({ line.width, line.height });

    for (int y = visible.getY(); y < visible.getBottom(); ++y)
    {
        for (int x = visible.getX(); x < visible.getRight(); ++x)
        {
            auto& pixel = *reinterpret_cast<juce::PixelARGB*> (line.getPixelPointer (x, y));
            const auto incoming = glyphPixel (glyph, x - topLeft.x, y - topLeft.y, ink);

            // The boxes of neighbours overlap, and the empty corner of one must not erase the ink of the other.
            if (incoming.getAlpha() >= pixel.getAlpha())
                pixel = incoming.getPixelARGB();
        }
    }
}

/** Renders a character into the face's glyph slot. One that the face lacks is drawn as its glyph 0. */
bool loadGlyph (FT_Face face, FT_ULong character, FT_Vector pen, FT_Int32 flags)
{
    // The pen shifts the outline before it is rendered, so fractions of a pixel between characters
    // are kept. The face remembers this transform until the next call.
    FT_Set_Transform (face, nullptr, &pen);

    if (FT_Get_Char_Index (face, character) == 0)
        std::cout << "ERROR::FREETYTPE: Not found char index, char: " << character << " charCode:" << character
                  << std::endl;

    const auto error = FT_Load_Char (face, character, flags);

    if (error != FT_Err_Ok)
        std::cout << "ERROR::FREETYTPE: Failed to load Glyph: " << error << std::endl;

    return error == FT_Err_Ok;
}

int snapToPixel (float position, agui::PixelSnap snap)
{
    switch (snap)
    {
        case agui::PixelSnap::floor: return int (std::floor (position));
        case agui::PixelSnap::round: return int (std::round (position));
        case agui::PixelSnap::ceiling: return int (std::ceil (position));
        case agui::PixelSnap::nearestEven: break;
    }

    // In the default rounding mode, halves go to the even neighbour: 2.5 becomes 2, where `round`
    // gives 3.
    return int (std::nearbyint (position));
}
} // namespace

FreeTypeTextImage::FreeTypeTextImage()
    : FreeTypeTextImage (agui::Fonts::getDefaultFont(), agui::Fonts::getDefaultFontSize(),
                         agui::Fonts::getDefaultFontYOffset())
{}

FreeTypeTextImage::FreeTypeTextImage (agui::ResourceView fontFile, int size, int verticalOffset)
    : font (fontFile), fontSize (size), yOffset (verticalOffset)
{}

void FreeTypeTextImage::setFont (agui::ResourceView fontFile, int size, int verticalOffset)
{
    if (fontFile.data() == font.data() && size == fontSize)
        return;

    font = fontFile;
    fontSize = size;
    yOffset = verticalOffset;
    dirty = true;
}

const juce::Image& FreeTypeTextImage::getImage()
{
    // The flag is cleared before rendering, so a failed render leaves a null image and is not
    // tried again until a setter changes something.
    if (std::exchange (dirty, false))
        image = render();

    return image;
}

void FreeTypeTextImage::draw (juce::Graphics& g, juce::Rectangle<float> target)
{
    // This must come before `getImage`, since a new scale makes the cached image stale.
    setPixelScale (g.getInternalContext().getPhysicalPixelScaleFactor());
    drawPixelSnappedImage (g, getImage(), target.translated (0.0f, float (yOffset)), justification, pixelSnap,
                           pixelScale);
}

juce::Image FreeTypeTextImage::render() const
{
    // The face is looked up each time, because widgets over an OpenGL canvas are painted on its render thread.
    const auto face = isDrawable() ? getCachedFreeTypeFace (font) : nullptr;
    // At 72 dpi a point is a pixel, so size 16 at scale 1.5 gives 108 dpi and an em of 24 physical
    // pixels.
    const auto dpi = FT_UInt (pixelScale * pointsPerInch);

    if (face == nullptr || FT_Set_Char_Size (face, 0, fontSize * onePixel, dpi, dpi) != FT_Err_Ok)
        return {};

    const auto& metrics = face->size->metrics;
    const auto baseline = wholePixels (metrics.ascender), lineHeight = wholePixels (metrics.height);

    // The maximum advance is rounded, so an unhinted glyph can be up to a pixel wider.
    const auto widestLine = (wholePixels (metrics.max_advance) + 1) * text.length();

    if (lineHeight <= 0 || widestLine <= 0)
        return {};

    // The image starts out transparent, which the alpha comparison in `blitGlyph` relies on. The
    // software type keeps its pixels in ordinary memory.
    juce::Image line (juce::Image::ARGB, widestLine, lineHeight, true, juce::SoftwareImageType());
    const juce::Image::BitmapData pixels (line, juce::Image::BitmapData::readWrite);
    const auto flags = FT_Int32 (FT_LOAD_RENDER | (hinting ? 0 : FT_LOAD_NO_HINTING) | loadFlags);
    FT_Vector pen {};

    for (const auto character : text)
    {
        // A character that fails to load does not move the pen, so the next one takes its place.
        if (!loadGlyph (face, FT_ULong (character), pen, flags))
            continue;

        const auto& glyph = *face->glyph;
        // `bitmap_top` counts upwards from the baseline: with a baseline of 15 and a top of 12,
        // the glyph starts at row 3. The pen is already part of both offsets through the transform
        // and must not be added again.
        blitGlyph (pixels, glyph.bitmap, { glyph.bitmap_left, baseline - glyph.bitmap_top }, colour);
        pen.x += glyph.advance.x;
        pen.y += glyph.advance.y;
    }

    // Other users of this thread's face would otherwise inherit the last pen position.
    FT_Set_Transform (face, nullptr, nullptr);
    // The width is the pen position rounded up: 130 units of 1/64 pixel make 3 pixels.
    return line.getClippedImage ({ wholePixels (pen.x + onePixel - 1), lineHeight });
}

void drawPixelSnappedImage (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> target,
                            agui::TextJustification justification, agui::PixelSnap snap, float scale)
{
    if (image.isNull())
        return;

    // The point this far across the image meets the point this far across the target.
    const auto anchor = 0.5f * float (justification);
    // Right-justified at scale 2, a 60 pixel image in a target from 10 to 110 starts at 110 * 2 -
    // 60 = 160 and ends at the target's edge, 220.
    const auto x = (target.getX() + anchor * target.getWidth()) * scale - anchor * float (image.getWidth());
    const auto y = target.getCentreY() * scale - 0.5f * float (image.getHeight());

    const juce::Graphics::ScopedSaveState savedState (g);
    // From here on, coordinates are physical pixels, so whole numbers fall on the screen's pixel
    // grid.
    g.addTransform (juce::AffineTransform::scale (1.0f / scale));
    // Images are drawn with the context's current opacity, which an earlier colour may have
    // lowered.
    g.setOpacity (1.0f);
    g.drawImageAt (image, snapToPixel (x, snap), snapToPixel (y, snap));
}
