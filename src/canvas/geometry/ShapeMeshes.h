#pragma once

#include "canvas/geometry/Mesh.h"
#include "canvas/geometry/Shapes.h"

#include <span>

namespace scprivate
{
enum class RingInside
{
    hollow,
    filled
};

/** A band that reaches `radius` to both sides of a rectangle's edges, with chamfered corners.

    Its progress runs from the top left corner both ways round, to meet at the bottom right.
*/
void buildRectRing (StrokeMesh& mesh, juce::Rectangle<float> rect, float radius, RingInside inside);

/** The centre line of a stroke that lies inside the rectangle, with its outer edges on device pixels. */
juce::Rectangle<float> snapRectInside (juce::Rectangle<float> rect, float lineRadius, float scale) noexcept;

/** A filled triangle with a band of `radius` to both sides of its edges. A nearly flat one adds nothing. */
void buildTriangleRing (StrokeMesh& mesh, const TriangleItem& corners, float radius);

/** A square around each disc, with room for its soft edge. `devicePixel` is in logical pixels. */
void writeCircleQuads (Mesh<RoundVertex>& mesh, std::span<const CircleItem> circles, float devicePixel);
} // namespace scprivate
