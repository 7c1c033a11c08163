#include "canvas/text/TextLayout.h"

#include <algorithm>

namespace scprivate
{
namespace
{
/** The quad grows to whole logical pixels, and its part of the texture with it, so that soft edges are not cut off. */
void addGlyphQuad (Mesh<TextVertex>& mesh, const GlyphAtlas& atlas, const GlyphRecord& glyph, Vec2 pen)
{
    if (glyph.size.isOrigin())
        return;

    const Vec2 topLeft (pen.x + glyph.bearing.x, pen.y - glyph.bearing.y);
    const auto quad = juce::Rectangle<float> (topLeft, topLeft + glyph.size).getSmallestIntegerContainer().toFloat();

    const Vec2 textureSize (float (atlas.getTexture().width), float (atlas.getTexture().height));
    const auto vertex = [&] (Vec2 corner)
    {
        const auto texels = (corner - topLeft) * float (atlas.getSupersample());
        return TextVertex { corner, glyph.textureArea.getPosition() + texels / textureSize };
    };

    mesh.add ({ vertex (quad.getTopLeft()), vertex (quad.getTopRight()), vertex (quad.getBottomLeft()),
                vertex (quad.getBottomRight()) },
              { 0, 1, 2, 1, 3, 2 });
}
} // namespace

void collectCodePoints (CodePoints& codePoints, std::span<const TextRun> runs)
{
    codePoints.clear();

    for (const auto& run : runs)
        for (const auto character : run.text)
            codePoints.push_back (char32_t (character));

    std::ranges::sort (codePoints);
    codePoints.erase (std::unique (codePoints.begin(), codePoints.end()), codePoints.end());
}

juce::Rectangle<float> layOutRun (Mesh<TextVertex>& mesh, GlyphAtlas& atlas, const TextRun& run,
                                  const CodePoints& needed, float scale)
{
    float width = 0.0f;
    for (const auto character : run.text)
        width += atlas.getGlyph (char32_t (character), needed).advance;

    auto line = run.justification.appliedToRectangle (juce::Rectangle<float> (width, atlas.getLineHeight()), run.area);
    line.setPosition (snapToDevicePixel (line.getX(), scale), snapToDevicePixel (line.getY(), scale));
    Vec2 pen (line.getX(), snapToDevicePixel (line.getY() + atlas.getAscender(), scale));

    for (const auto character : run.text)
    {
        const auto glyph = atlas.getGlyph (char32_t (character), needed);
        addGlyphQuad (mesh, atlas, glyph, pen);
        pen.x += glyph.advance;
    }

    return line;
}
} // namespace scprivate
