/*
 * Draws text through a SimpleCanvas on a TestDisplay and judges the pixels of the frame that comes
 * back, since a wrong glyph, position or eviction shows there. Atlases are made inside the paint
 * callbacks, on the canvas handed to them, and are named by an int that the drawing calls take.
 * FreeType's own rendering of the same font serves as the reference for the amount of ink. The
 * last test leaves the canvas out and checks the distance field's texels against distances worked
 * out by hand.
 */
#include "TestDisplay.h"
#include "canvas/text/SdfGenerator.h"
#include "gui/text/Fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "gui/text/FreeTypeFaces.h"

namespace
{
using namespace test;

int createMediumAtlas (SimpleCanvas& canvas, int sizeClass, bool bitmapOnly = true)
{
    const auto font = agui::Fonts::getMediumFont();
    return canvas.createGlyphAtlas (font.data(), font.size(), bitmapOnly, 14.0f, sizeClass, 4);
}

// Sums coverage, where a fully covered pixel counts 1.0. Glyph positions play no part, so the
// result compares with a frame's total ink but not with its layout.
double inkByFreeType (agui::ResourceView font, int pixelSize, const juce::String& text)
{
    const auto face = getCachedFreeTypeFace (font);
    // The face comes from a cache and keeps the size set last, so each call has to set its own
    // before loading.
    FT_Set_Pixel_Sizes (face, 0, FT_UInt (pixelSize));
    double ink = 0.0;

    for (const auto character : text)
    {
        // Each load overwrites the face's one glyph slot, so a bitmap has to be summed before the
        // next character is loaded.
        FT_Load_Char (face, FT_ULong (character), FT_LOAD_NO_HINTING | FT_LOAD_RENDER);
        const auto& bitmap = face->glyph->bitmap;
        for (unsigned y = 0; y < bitmap.rows; ++y)
            for (unsigned x = 0; x < bitmap.width; ++x)
                ink += bitmap.buffer[y * unsigned (bitmap.pitch) + x] / 255.0;
    }
    return ink;
}

TEST (CanvasText, HasTheInkOfFreeTypesOwnRenderingAtAnyScale)
{
    const TextRun run { "Low Shelf 0123456789", { 10, 10, 0, 0 } };

    for (const int scale : { 1, 2 })
    {
        TestDisplay display { float (scale) };
        // The display's scale enlarges the glyphs, so at scale 2 the reference is rendered at 28
        // pixels, with about four times the ink.
        const auto expected = inkByFreeType (agui::Fonts::getMediumFont(), 14 * scale, run.text);

        for (const bool bitmapOnly : { true, false })
        {
            const auto paint = [&] (SimpleCanvas& c) { c.drawText (createMediumAtlas (c, 3, bitmapOnly), run); };
            EXPECT_NEAR (display.render (paint).ink() / expected, 1.0, 0.04) << scale << ", " << bitmapOnly;
        }
    }
}

TEST (CanvasText, ThePixelFontStaysSharpWhereverItIsCentred)
{
    const auto font = agui::Fonts::getAxisFont();
    const juce::String text ("-12.5& 1.5k$ bB4");
    juce::Rectangle<float> placed;

    const auto frame = TestDisplay().render (
        [&] (SimpleCanvas& c)
        {
            const int atlas = c.createGlyphAtlas (font.data(), font.size(), true, 16, 0, 1);
            placed = c.drawText (atlas, { text, { 200.3f, 100.6f, 0, 0 }, juce::Justification::centred });
        });

    // Moving the text to whole pixels shifts it by up to half a pixel on each axis, and the
    // diagonal of that is sqrt (0.5), about 0.707.
    EXPECT_LT (placed.getCentre().getDistanceFrom ({ 200.3f, 100.6f }), 0.71f);
    EXPECT_TRUE (placed.contains (frame.litArea().toFloat()));
    EXPECT_NEAR (frame.ink(), inkByFreeType (font, 16, text), 3);
    // Any smoothing or placement between pixels would leave grey values between these two limits.
    EXPECT_TRUE (std::ranges::all_of (frame.bottomUp, [] (auto pixel) { return pixel[0] < 4 || pixel[0] > 251; }));
}

TEST (CanvasText, ItsBaselineLiesOnAWholeDevicePixel)
{
    for (const int scale : { 1, 2 })
    {
        TestDisplay display { float (scale) };
        const auto frame = display.render (
            [] (SimpleCanvas& c) {
                // The fraction matters: 10.3 becomes 20.6 device pixels at scale 2, so neither
                // scale gets a whole position for free.
                c.drawText (createMediumAtlas (c, 3), { "LLLL", { 10, 10.3f, 0, 0 } });
            });

        std::vector<double> rows (size_t (frame.height));
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                rows[size_t (y)] += frame.at (x, y) / 255.0;

        // The feet of the letters end sharply: their lowest row is nearly as full as the one above it, where a baseline
        // between pixels would leave a faint row below.
        const auto lowest =
            std::distance (std::ranges::find_if (rows.rbegin(), rows.rend(), [] (double ink) { return ink > 0.5; }),
                           rows.rend())
            - 1;
        // When no row has ink the search ends at rend and lowest is -1; stopping here also keeps
        // the index lowest - 1 below from being negative.
        ASSERT_GT (lowest, 0);
        EXPECT_GT (rows[size_t (lowest)], 0.75 * rows[size_t (lowest - 1)]) << scale;
    }
}

TEST (CanvasText, AFullAtlasGivesUpOnlyGlyphsThatTheTextDoesNotNeed)
{
    TestDisplay display;
    const auto drawAfterOtherText = [&] (int sizeClass)
    {
        return display.render (
            [=] (SimpleCanvas& c)
            {
                const int atlas = createMediumAtlas (c, sizeClass);
                c.drawText (atlas, { "abcdefghi", { 10, 10, 0, 0 } });
                // Both runs go into one call: a to d are reused from the text before, while X, Y
                // and Z need room. Making that room must not evict a glyph that either run uses.
                c.layoutSdfText (atlas, { { "abXY", { 10, 50, 0, 0 } }, { "Zcd", { 10, 90, 0, 0 } } });
            });
    };

    const auto crowded = drawAfterOtherText (0), roomy = drawAfterOtherText (3);
    // Without this, two blank frames would pass as equal.
    ASSERT_GT (roomy.ink(), 100.0);
    EXPECT_TRUE (std::ranges::equal (crowded.bottomUp, roomy.bottomUp,
                                     [] (auto a, auto b) { return std::abs (a[0] - b[0]) <= 3; }));
}

TEST (CanvasText, AnAtlasThatCannotBeMadeOrIsGoneDrawsNothing)
{
    const auto frame = TestDisplay().render (
        [] (SimpleCanvas& c)
        {
            EXPECT_EQ (c.createGlyphAtlas ("not a font", 10, true, 14, 0, 1), -1);
            EXPECT_EQ (createMediumAtlas (c, 6), -1);

            const int atlas = createMediumAtlas (c, 0);
            EXPECT_TRUE (c.deleteGlyphAtlas (atlas));
            EXPECT_FALSE (c.deleteGlyphAtlas (atlas));
            // A new atlas does not get the number just given up, so a stale number cannot draw
            // from it.
            EXPECT_NE (createMediumAtlas (c, 0), atlas);
            EXPECT_TRUE (c.layoutSdfText (atlas, { { "gone", {} } }).empty());
        });
    EXPECT_EQ (frame.brightest(), 0);
}

TEST (DistanceField, MeasuresToTheOutlineNearTheEdge)
{
    // A square from 0.25 to 7.75, of which every pixel's centre is inside, in the middle of a cell of 16.
    const scprivate::GlyphBitmap bitmap { std::vector<std::uint8_t> (64, 1), 8, 8 };
    const scprivate::GlyphOutline outline {
        { { 1.25f, 0.25f }, { 8.75f, 0.25f }, { 8.75f, 7.75f }, { 1.25f, 7.75f }, { 1.25f, 0.25f } }
    };
    scprivate::SdfGenerator generator (16, 16);
    std::vector<std::uint16_t> texels (16 * 16);

    // The offset of -1 moves the outline's left side from 1.25 to 0.25, and the cell position of 4
    // puts it at 4.25. Texel 2 has its centre at 2.5, which is 1.75 outside: 32768 + 64 * 1.75 =
    // 32880. Texel 5 is 1.25 inside and gets 32688.
    generator.fromOutline (bitmap, { 4, 4 }, 0, outline, { -1, 0 });
    generator.writeCell (texels);
    for (const int x : { 2, 3, 4, 5 })
        EXPECT_EQ (texels[8 * 16 + x], 32768 + 64 * (4.25 - (x + 0.5))) << x;

    // The same generator is used again, so this also shows that nothing of the square is left
    // behind: an empty glyph is as far outside as a texel can say.
    generator.fromBitmap ({}, {}, 0);
    generator.writeCell (texels);
    EXPECT_THAT (texels, testing::Each (65535));
}
} // namespace
