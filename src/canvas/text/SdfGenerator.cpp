#include "canvas/text/SdfGenerator.h"

#include <cfloat>
#include <cmath>
#include <numbers>

namespace scprivate
{
namespace
{
constexpr size_t fewestContourPoints = 4;
constexpr double texelsPerPixel = 64.0, edgeTexel = 32768.0, largestTexel = 65535.0;

Vec2 centreOf (int x, int y) noexcept
{
    return { float (x) + 0.5f, float (y) + 0.5f };
}

Vec2 nearestOnSegment (Vec2 p, Vec2 a, Vec2 b) noexcept
{
    const float lengthSquared = a.getDistanceSquaredFrom (b);
    if (lengthSquared == 0.0f)
        return a;

    return a + (b - a) * std::clamp ((p - a).getDotProduct (b - a) / lengthSquared, 0.0f, 1.0f);
}
} // namespace

SdfGenerator::SdfGenerator (int cellWidth, int cellHeight)
    : pixels (size_t (cellWidth * cellHeight)), width (cellWidth), height (cellHeight)
{}

void SdfGenerator::fromBitmap (const GlyphBitmap& bitmap, juce::Point<int> offset, std::uint8_t fill)
{
    reset (fill);
    placeBitmap (bitmap, offset);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            measureToMaskEdge (x, y);

    sweep();
}

void SdfGenerator::fromOutline (const GlyphBitmap& bitmap, juce::Point<int> offset, std::uint8_t fill,
                                const GlyphOutline& outline, Vec2 shift)
{
    reset (fill);
    if (outline.empty() || bitmap.pixels.empty())
        return;

    placeBitmap (bitmap, offset);
    const auto toCell = [&] (Vec2 p)
    { return Vec2 (float (offset.x) + shift.x + p.x, float (offset.y + bitmap.height) - (shift.y + p.y)); };

    for (const auto& contour : outline)
        if (contour.size() >= fewestContourPoints)
            for (size_t i = 1; i < contour.size(); ++i)
                measureToSegment (toCell (contour[i - 1]), toCell (contour[i]));

    sweep();
}

void SdfGenerator::writeCell (std::span<std::uint16_t> texels) const noexcept
{
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        const double distance = pixels[i].mask == fillValue ? pixels[i].distance : -pixels[i].distance;
        texels[i] = std::uint16_t (std::clamp (std::round (distance * texelsPerPixel) + edgeTexel, 0.0, largestTexel));
    }
}

void SdfGenerator::reset (std::uint8_t fill)
{
    fillValue = fill;
    std::fill (pixels.begin(), pixels.end(), Pixel { fill, FLT_MAX, { FLT_MAX, FLT_MAX } });
}

void SdfGenerator::placeBitmap (const GlyphBitmap& bitmap, juce::Point<int> offset)
{
    for (int y = 0; y < bitmap.height; ++y)
        for (int x = 0; x < bitmap.width; ++x)
            if (contains (offset.x + x, offset.y + y))
                at (offset.x + x, offset.y + y).mask = bitmap.pixels[size_t (y) * size_t (bitmap.width) + size_t (x)];
}

void SdfGenerator::measureToMaskEdge (int x, int y)
{
    constexpr juce::Point<int> sides[] { { -1, 0 }, { 1, 0 }, { 0, -1 }, { 0, 1 } };
    auto& pixel = at (x, y);

    for (const auto side : sides)
    {
        if (pixel.mask != (contains (x + side.x, y + side.y) ? at (x + side.x, y + side.y).mask : fillValue))
        {
            pixel.distance = 0.5f;
            pixel.nearest = centreOf (x, y) + side.toFloat() * 0.5f;
            return;
        }
    }
}

void SdfGenerator::measureToSegment (Vec2 a, Vec2 b)
{
    const auto around = juce::Rectangle<float> (a, b).getSmallestIntegerContainer().expanded (1);
    const auto box = around.getIntersection ({ width, height });

    for (int y = box.getY(); y < box.getBottom(); ++y)
    {
        for (int x = box.getX(); x < box.getRight(); ++x)
        {
            auto& pixel = at (x, y);
            const auto nearest = nearestOnSegment (centreOf (x, y), a, b);

            if (const float distance = centreOf (x, y).getDistanceFrom (nearest); distance < pixel.distance)
                pixel = { pixel.mask, distance, nearest };
        }
    }
}

void SdfGenerator::sweep()
{
    // A step only decides when to take a neighbour's point, so the long one to the left just makes that rarer.
    constexpr float diagonal = std::numbers::sqrt2_v<float>;
    constexpr Neighbour before[] { { -1, -1, diagonal }, { 0, -1, 1.0f }, { 1, -1, diagonal }, { -1, 0, diagonal } };
    constexpr Neighbour after[] { { 1, 0, 1.0f }, { -1, 1, diagonal }, { 0, 1, 1.0f }, { 1, 1, diagonal } };

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            inheritNearest (x, y, before);

    for (int y = height; --y >= 0;)
        for (int x = width; --x >= 0;)
            inheritNearest (x, y, after);
}

void SdfGenerator::inheritNearest (int x, int y, std::span<const Neighbour> neighbours)
{
    auto& pixel = at (x, y);

    for (const auto& [dx, dy, step] : neighbours)
    {
        if (contains (x + dx, y + dy) && pixel.distance > at (x + dx, y + dy).distance + step)
        {
            pixel.nearest = at (x + dx, y + dy).nearest;
            pixel.distance = centreOf (x, y).getDistanceFrom (pixel.nearest);
        }
    }
}
} // namespace scprivate
