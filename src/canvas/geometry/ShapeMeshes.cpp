/*
 * Appends soft-edged rectangles, triangles and discs to a mesh, from fixed index tables and
 * computed vertices. The ring builders first write the indices of the whole shape, counted from
 * the current end of the vertices, and then add its corners one after another. Were a corner added
 * first, the indices would point past the shape. The corners must also come in the order of the
 * tables, around the outline, with the same number of vertices each.
 */
#include "canvas/geometry/ShapeMeshes.h"

#include <cmath>

namespace scprivate
{
namespace
{
// Each corner of a rectangle has six vertices: three outside the edge, two on it and one inside.
// clang-format off
constexpr std::uint8_t rectRingIndices[] {
     0,  1,  3,    1,  4,  3,    1,  2,  4,    3,  4,  5,   // Top left.
     2,  6,  4,    4,  6,  9,    5,  4,  9,    5,  9, 11,
     6,  7,  9,    7, 10,  9,    7,  8, 10,    9, 10, 11,   // Bottom left.
    10,  8, 12,   10, 12, 15,   11, 10, 15,   11, 15, 17,
    12, 13, 15,   13, 16, 15,   13, 14, 16,   15, 16, 17,   // Bottom right.
    16, 14, 18,   16, 18, 21,   17, 16, 21,   17, 21, 23,
    18, 19, 21,   19, 22, 21,   19, 20, 22,   21, 22, 23,   // Top right.
    20,  0, 22,   22,  0,  3,   23, 22,  3,   23,  3,  5 };

// The inner vertices of the four corners, six apart, make the two triangles that close the hollow.
constexpr std::uint8_t rectInsideIndices[] { 5, 11, 17,   5, 17, 23 };

// Each corner of a triangle has five: itself, one inside and three outside.
constexpr std::uint8_t triangleRingIndices[] {
    // Vertices 0, 5 and 10 are the corners themselves, and 1, 6 and 11 their inner points.
    0, 2, 3,   0, 3, 4,   5,  7,  8,   5,  8,  9,   10, 12, 13,   10, 13, 14,   // Around the corners.
    0, 4, 7,   0, 7, 5,   5,  9, 12,   5, 12, 10,   10, 14,  2,   10,  2,  0,   // Outside the edges.
    0, 5, 6,   0, 6, 1,   5, 10, 11,   5, 11,  6,   10,  0,  1,   10,  1, 11,   // Inside the edges.
    1, 6, 11 };
// clang-format on

/** The ring of a rectangle whose corners are added next. */
void writeRectRingIndices (StrokeMesh& mesh)
{
    mesh.addIndices (mesh.vertices.size(), rectRingIndices);
}

/** The same ring with its interior covered as well. */
void writeRectRingFillIndices (StrokeMesh& mesh)
{
    writeRectRingIndices (mesh);
    // No vertex has been added since the ring's indices, so both tables count from the same first
    // vertex.
    mesh.addIndices (mesh.vertices.size(), rectInsideIndices);
}

void writeTriangleRingIndices (StrokeMesh& mesh)
{
    mesh.addIndices (mesh.vertices.size(), triangleRingIndices);
}

/** `toPrevious` and `toNext` lead along the corner's two edges, and are as long as the radius. */
void addRectCorner (StrokeMesh& mesh, Vec2 corner, Vec2 toPrevious, Vec2 toNext, float radius, float progress)
{
    // Puts the chamfer's middle vertex one radius from the corner: with radius 2 at the top left,
    // 1.41 to the left and 1.41 up.
    constexpr float cos45 = 0.70710677f;
    const auto inward = toPrevious + toNext;

    mesh.vertices.insert (mesh.vertices.end(), { { corner + toPrevious - toNext, radius, progress },
                                                 { corner - inward * cos45, radius, progress },
                                                 { corner + toNext - toPrevious, radius, progress },
                                                 { corner + toPrevious, 0.0f, progress },
                                                 { corner + toNext, 0.0f, progress },
                                                 { corner + inward, -radius, progress } });
}

void addTriangleCorner (StrokeMesh& mesh, Vec2 previous, Vec2 corner, Vec2 next, float radius)
{
    const auto toPrevious = normalised (previous - corner), toNext = normalised (next - corner);
    const auto bisector = normalised (toPrevious + toNext);
    // The inner vertex has to be one radius away from both edges, so it moves along the bisector
    // by the radius over this sine: 1.41 radii at a right angle, 2 at 60 degrees.
    const float sinHalfAngle = std::abs (cross (bisector, toNext));
    // The sign of the turn tells on which side the outside lies, so the corners may run either way
    // round.
    const float outward = cross (toPrevious, toNext) > 0.0f ? radius : -radius;

    mesh.vertices.insert (mesh.vertices.end(), { { corner, 0.0f },
                                                 { corner + bisector * (radius / sinHalfAngle), -radius },
                                                 { corner - leftNormal (toPrevious) * outward, radius },
                                                 { corner - bisector * radius, radius },
                                                 { corner + leftNormal (toNext) * outward, radius } });
}

juce::Range<float> snapSpanInside (float start, float end, float lineRadius, float scale) noexcept
{
    // At scale 2 with a line radius of 0.5, a span from 10.3 to 20.2 snaps to 10.5 and 20, and its
    // centre line runs from 11 to 19.5.
    const float first = snapToDevicePixel (start, scale) + lineRadius;
    const float last = snapToDevicePixel (std::max (end, first), scale) - lineRadius;
    // Where the line is too wide for the span, first would lie beyond last, so the result shrinks
    // to a point.
    return { std::min (first, last), last };
}
} // namespace

void buildRectRing (StrokeMesh& mesh, juce::Rectangle<float> rect, float radius, RingInside inside)
{
    if (inside == RingInside::filled)
        writeRectRingFillIndices (mesh);
    else
        writeRectRingIndices (mesh);

    const Vec2 right (radius, 0.0f), down (0.0f, radius);
    addRectCorner (mesh, rect.getTopLeft(), right, down, radius, 0.0f);
    // For 40 by 20 the corners get progress 0, 20, 60 and 40 in this order.
    addRectCorner (mesh, rect.getBottomLeft(), -down, right, radius, rect.getHeight());
    addRectCorner (mesh, rect.getBottomRight(), -right, -down, radius, rect.getWidth() + rect.getHeight());
    addRectCorner (mesh, rect.getTopRight(), down, -right, radius, rect.getWidth());
}

juce::Rectangle<float> snapRectInside (juce::Rectangle<float> rect, float lineRadius, float scale) noexcept
{
    const auto across = snapSpanInside (rect.getX(), rect.getRight(), lineRadius, scale);
    const auto down = snapSpanInside (rect.getY(), rect.getBottom(), lineRadius, scale);
    return { across.getStart(), down.getStart(), across.getLength(), down.getLength() };
}

void buildTriangleRing (StrokeMesh& mesh, const TriangleItem& corners, float radius)
{
    constexpr float smallestSine = 0.01f;
    const auto [a, b, c] = corners;

    // Coinciding corners give no number at all.
    const float sine = std::abs (cross (normalised (a - c), normalised (b - a)));
    // This must come before the indices are written, or they would be left without vertices. NaN
    // needs its own test because it compares false with everything. The limit is an angle at `a`
    // within about 0.6 degrees of 0 or 180.
    if (std::isnan (sine) || sine < smallestSine)
        return;

    writeTriangleRingIndices (mesh);
    addTriangleCorner (mesh, c, a, b, radius);
    addTriangleCorner (mesh, a, b, c, radius);
    addTriangleCorner (mesh, b, c, a, radius);
}

void writeCircleQuads (Mesh<RoundVertex>& mesh, std::span<const CircleItem> circles, float devicePixel)
{
    for (const auto& circle : circles)
    {
        // A disc of radius 4 with a device pixel of 0.5 reaches 5 from its centre, so its square
        // is 10 wide.
        const float reach = circle.radius + devicePixel + 0.5f;
        const auto corner = [&] (float x, float y) {
            return RoundVertex { circle.centre + Vec2 (x, y) * reach, circle.centre, circle.radius };
        };

        mesh.add ({ corner (-1, -1), corner (-1, 1), corner (1, -1), corner (1, 1) }, { 0, 1, 2, 1, 2, 3 });
    }
}
} // namespace scprivate
