#pragma once

#include "canvas/geometry/Mesh.h"

#include <span>

namespace scprivate
{
/** A glyph's pixels, row by row: 1 for ink and 0 otherwise. */
struct GlyphBitmap
{
    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0;
};

/** A glyph's contours, in pixels with y growing upwards. */
using GlyphOutline = std::vector<std::vector<Vec2>>;

/** Finds, for each pixel of a cell, the signed distance from its centre to the edge of a glyph.

    The pixels next to the edge are measured, and two sweeps hand their nearest points on to the others (dead
    reckoning). The result is close near the edge, which is all that drawing needs, and rougher far from it.
*/
class SdfGenerator
{
public:
    SdfGenerator() = default;
    SdfGenerator (int cellWidth, int cellHeight);

    /** The edge runs between the bitmap's pixels. `offset` places it in the cell; `fill` surrounds it. */
    void fromBitmap (const GlyphBitmap& bitmap, juce::Point<int> offset, std::uint8_t fill);

    /** The outline gives the distances, the bitmap their signs. `shift` moves the outline's origin to the bitmap's
        bottom left corner. */
    void fromOutline (const GlyphBitmap& bitmap, juce::Point<int> offset, std::uint8_t fill,
                      const GlyphOutline& outline, Vec2 shift);

    /** Writes a texel for each pixel: 32768 on the edge, and 64 more for each pixel further out. */
    void writeCell (std::span<std::uint16_t> texels) const noexcept;

private:
    struct Pixel
    {
        std::uint8_t mask;
        float distance;
        Vec2 nearest;
    };

    struct Neighbour
    {
        int dx, dy;
        float step;
    };

    bool contains (int x, int y) const noexcept { return x >= 0 && x < width && y >= 0 && y < height; }
    Pixel& at (int x, int y) noexcept { return pixels[size_t (y) * size_t (width) + size_t (x)]; }

    void reset (std::uint8_t fill);
    void placeBitmap (const GlyphBitmap& bitmap, juce::Point<int> offset);
    void measureToMaskEdge (int x, int y);
    void measureToSegment (Vec2 a, Vec2 b);
    void sweep();
    void inheritNearest (int x, int y, std::span<const Neighbour> neighbours);

    std::vector<Pixel> pixels;
    std::uint8_t fillValue = 0;
    int width = 0, height = 0;
};
} // namespace scprivate
