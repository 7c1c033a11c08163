#pragma once

#include "canvas/gl/GLObjects.h"
#include "canvas/text/GlyphSource.h"

#include <unordered_map>

namespace scprivate
{
/** Sorted, and each only once. */
using CodePoints = std::vector<char32_t>;

/** Where a glyph lies in its atlas, and how it is placed. Lengths are logical pixels. */
struct GlyphRecord
{
    int slot = 0;
    Vec2 size;
    juce::Rectangle<float> textureArea; ///< From 0 to 1 across the texture.
    Vec2 bearing;                       ///< From the pen to the top left corner, with y growing upwards.
    float advance = 0.0f;
};

/** The distance fields of one font at one size, in the square cells of a texture.

    A glyph is rendered when it is first asked for, and stays until its cell is wanted for another. The atlas's context
    must be current in every call.
*/
class GlyphAtlas
{
public:
    /** The arguments are those of SimpleCanvas::createGlyphAtlas(). */
    GlyphAtlas (agui::ResourceView font, bool bitmapOnly, float pixelSize, int sizeClass, int supersample);

    /** False if the font could not be read or there is no cell. Nothing else may be called then. */
    bool isUsable() const noexcept { return !slots.empty(); }

    /** To make room, it drops one of the `needed` glyphs only if the atlas holds no others. */
    GlyphRecord getGlyph (char32_t codePoint, const CodePoints& needed);

    /** In logical pixels. */
    float getLineHeight() const noexcept { return source.getLineHeight() / float (supersample); }
    float getAscender() const noexcept { return source.getAscender() / float (supersample); }

    int getSupersample() const noexcept { return supersample; }
    const GLTexture& getTexture() const noexcept { return texture; }

private:
    static constexpr char32_t freeSlot = 0;

    int allocateSlot (const CodePoints& needed);

    /** Returns the texels that the glyph's bitmap covers. */
    juce::Rectangle<int> writeToSlot (const RenderedGlyph& glyph, int slot);

    const bool bitmapOnly;
    const int supersample;
    GlyphSource source;
    const int cellSize;
    GLTexture texture;

    std::unordered_map<char32_t, GlyphRecord> glyphs;
    std::vector<char32_t> slots;
    std::vector<std::uint16_t> cellTexels;
    SdfGenerator generator;
};
} // namespace scprivate
