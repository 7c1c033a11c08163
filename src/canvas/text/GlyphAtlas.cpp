#include "canvas/text/GlyphAtlas.h"

#include "canvas/gl/ScopedGLState.h"

#include <algorithm>

using namespace juce::gl;

namespace scprivate
{
namespace
{
constexpr juce::Point<int> textureSizes[] { { 256, 256 },   { 256, 512 },   { 512, 512 },
                                            { 1024, 1024 }, { 1024, 2048 }, { 2048, 2048 } };
constexpr int cellMargin = 2;
constexpr std::uint16_t farthestOutside = 0xffff;

int centredOffset (int outer, int inner) noexcept
{
    return int (std::floor (float (outer - inner) / 2.0f));
}
} // namespace

GlyphAtlas::GlyphAtlas (agui::ResourceView font, bool fromBitmapOnly, float pixelSize, int sizeClass,
                        int texelsPerPixel)
    : bitmapOnly (fromBitmapOnly),
      supersample (std::max (texelsPerPixel, 1)),
      source (font, pixelSize, supersample),
      cellSize (int (std::ceil (source.getLineHeight())) + cellMargin)
{
    if (source.getLineHeight() <= 0.0f || !juce::isPositiveAndBelow (sizeClass, int (std::size (textureSizes))))
        return;

    const auto size = textureSizes[sizeClass];
    slots.resize (size_t (size.x / cellSize) * size_t (size.y / cellSize), freeSlot);
    if (slots.empty())
        return;

    const std::vector<std::uint16_t> blank (size_t (size.x) * size_t (size.y), farthestOutside);
    texture.create (size.x, size.y, GL_R16, GL_RED, GL_UNSIGNED_SHORT, true, false, blank.data());
    cellTexels.resize (size_t (cellSize) * size_t (cellSize));
    generator = SdfGenerator (cellSize, cellSize);
}

GlyphRecord GlyphAtlas::getGlyph (char32_t codePoint, const CodePoints& needed)
{
    if (const auto known = glyphs.find (codePoint); known != glyphs.end())
        return known->second;

    const auto glyph = source.render (codePoint);
    const int slot = allocateSlot (needed);
    slots[size_t (slot)] = codePoint;

    // A space has a cell like any other glyph, but nothing to put into it.
    const auto texels = glyph.bitmap.pixels.empty() ? juce::Rectangle<float>() : writeToSlot (glyph, slot).toFloat();
    const float texel = 1.0f / float (supersample);

    return glyphs[codePoint] = { .slot = slot,
                                 .size = Vec2 (texels.getWidth(), texels.getHeight()) * texel,
                                 .textureArea = texels / Vec2 (float (texture.width), float (texture.height)),
                                 .bearing = glyph.bearing * texel,
                                 .advance = glyph.advance * texel };
}

int GlyphAtlas::allocateSlot (const CodePoints& needed)
{
    auto slot = std::ranges::find (slots, freeSlot);

    if (slot == slots.end())
        slot = std::ranges::find_if (slots, [&] (char32_t held) { return !std::ranges::binary_search (needed, held); });

    if (slot == slots.end())
        slot = slots.begin();

    glyphs.erase (*slot);
    return int (slot - slots.begin());
}

juce::Rectangle<int> GlyphAtlas::writeToSlot (const RenderedGlyph& glyph, int slot)
{
    const auto& bitmap = glyph.bitmap;
    const juce::Point<int> offset (centredOffset (cellSize, bitmap.width), centredOffset (cellSize, bitmap.height));

    if (bitmapOnly)
        generator.fromBitmap (bitmap, offset, 0);
    else
        generator.fromOutline (bitmap, offset, 0, glyph.outline,
                               Vec2 (0.0f, float (bitmap.height)) - glyph.bitmapTopLeft);

    generator.writeCell (cellTexels);

    const int columns = texture.width / cellSize;
    const auto cell = juce::Point<int> (slot % columns, slot / columns) * cellSize;
    const ScopedTextureBinding binding (texture.id);
    const ScopedUnpackAlignment alignment (sizeof (std::uint16_t));
    glTexSubImage2D (GL_TEXTURE_2D, 0, cell.x, cell.y, cellSize, cellSize, GL_RED, GL_UNSIGNED_SHORT,
                     cellTexels.data());

    return juce::Rectangle<int> (bitmap.width, bitmap.height) + cell + offset;
}
} // namespace scprivate
