/*
 * Turns a polyline into a triangle mesh with a signed distance and a running length at each
 * vertex. The points are first cleaned into a route without repeats, room is reserved for the most
 * it can need, and a pen then walks the route. At each point the pen adds a join if the bend is
 * sharp, then the body of the next segment, and caps go on the two ends of an open line. The pen
 * divides by segment lengths, so it relies on neighbouring points being distinct.
 */
#include "canvas/geometry/StrokeBuilder.h"

#include <cmath>

namespace scprivate
{
namespace
{
/** Bends of less than about 18 degrees need no join: the two bodies share their corners. */
constexpr float gentleBendCosine = 0.95f;

/** When the normals of a bend sum to less than this, the route doubles back and a miter has no direction. */
constexpr float reversalThreshold = 1.0e-3f;

// Two strips that share the centre line, vertices 2 and 3, so that the distance is 0 there and
// grows to the radius on both sides.
constexpr std::uint8_t bodyIndices[] { 0, 1, 2, 1, 2, 3, 4, 5, 2, 5, 2, 3 };
constexpr GeometryCount bodyCount { 6, std::size (bodyIndices) };

// These counts have to match what Pen::addJoin() adds, and those of capCount() what Pen::addCap()
// adds, or the reserved room no longer suffices.
GeometryCount joinCount (JoinStyle join) noexcept
{
    if (join == JoinStyle::bevel)
        return { 3, 3 };

    return join == JoinStyle::round ? GeometryCount { 6, 12 } : GeometryCount { 4, 6 };
}

GeometryCount capCount (CapStyle cap) noexcept
{
    if (cap == CapStyle::round)
        return { 7, 12 };

    return cap == CapStyle::square ? GeometryCount { 5, 9 } : GeometryCount {};
}

/** Grows geometrically, which reserve() alone does not. */
template <typename T>
void makeRoom (std::vector<T>& items, size_t extra)
{
    // With 90 items in a capacity of 100, 20 more ask for 200 rather than 110, so many short lines
    // don't reallocate one by one.
    if (const auto needed = items.size() + extra; needed > items.capacity())
        items.reserve (std::max (needed, 2 * items.capacity()));
}

/** Walks along a route, and adds the pieces at the place it has reached. */
class Pen
{
public:
    // The incoming direction decides whether the first lineTo() starts with a join. The style is
    // held by reference and must outlive the pen.
    Pen (StrokeMesh& target, const StrokeStyle& strokeStyle, Vec2 start, Vec2 incomingDirection)
        : mesh (target), style (strokeStyle), position (start), direction (incomingDirection)
    {}

    // `end` must differ from the current position, or the direction would be a division by zero.
    void lineTo (Vec2 end)
    {
        const float length = position.getDistanceFrom (end);
        const auto next = (end - position) / length;

        const bool bends = direction.getDotProduct (next) < gentleBendCosine;
        if (bends)
            addJoin (next);

        const float r = style.radius, endProgress = progress + length;
        // After a gentle bend the body starts with the normal of the previous one, so its first
        // corners fall exactly on the previous last ones and leave no gap. After a join it starts
        // with its own.
        const auto startSide = leftNormal (bends ? next : direction) * r, endSide = leftNormal (next) * r;
        mesh.add ({ { position - startSide, r, progress },
                    { end - endSide, r, endProgress },
                    { position, 0.0f, progress },
                    { end, 0.0f, endProgress },
                    { position + startSide, -r, progress },
                    { end + endSide, -r, endProgress } },
                  bodyIndices);

        position = end;
        direction = next;
        progress = endProgress;
    }

    // A cap is placed at the current position, so this one has to come before the first lineTo(),
    // and addEndCap() after the last.
    void addStartCap() { addCap (-direction); }
    void addEndCap() { addCap (direction); }

private:
    StrokeVertex at (Vec2 offset, float distance) const noexcept { return { position + offset, distance, progress }; }

    void addCap (Vec2 outward)
    {
        const float r = style.radius;
        const auto back = outward * r, left = leftNormal (direction) * r;
        const auto centre = at ({}, 0.0f);

        if (style.cap == CapStyle::round)
        {
            // The corners carry their true distance, so the shader cuts them off.
            const float corner = juce::MathConstants<float>::sqrt2 * r;
            mesh.add ({ at (back - left, corner), at (-left, r), at (back, r), at (back, r), at (back + left, corner),
                        at (left, r), centre },
                      { 0, 1, 6, 0, 2, 6, 4, 5, 6, 4, 3, 6 });
        }
        else if (style.cap == CapStyle::square)
        {
            // The distance is the radius along the front as well as the sides, so all three outer
            // edges look alike.
            mesh.add ({ at (-left, r), at (back - left, r), centre, at (back + left, r), at (left, r) },
                      { 0, 1, 2, 1, 3, 2, 3, 4, 2 });
        }
    }

    /** Fills the wedge that opens on the outside of a bend. */
    void addJoin (Vec2 next)
    {
        // The outside of a bend lies opposite to the turn. From (1, 0) to (0, 1) the cross product
        // is 1, so the outside is against leftNormal(), where the bodies have positive distances.
        const float side = cross (direction, next) < 0.0f ? 1.0f : -1.0f;
        const auto u1 = leftNormal (direction) * side, u2 = leftNormal (next) * side;
        const auto outer = [&] (Vec2 unit, float radius) { return at (unit * radius, -side * radius); };

        const float r = style.radius;
        const auto first = outer (u1, r), last = outer (u2, r), centre = at ({}, 0.0f);

        if (style.join == JoinStyle::round)
        {
            // Rounding can push the dot product of two unit vectors just past 1, where acos()
            // gives NaN.
            const float quarter = std::acos (std::clamp (u1.getDotProduct (u2), -1.0f, 1.0f)) / 4.0f;
            // The odd points lie where the tangents of the arc meet, so the triangles cover it
            // fully. For a right angle, quarter is 22.5 degrees and they lie at 1.08 radii.
            const float cornerRadius = r / std::cos (quarter);
            const auto turned = [&] (float quarters) { return u1.rotatedAboutOrigin (-side * quarter * quarters); };
            mesh.add ({ first, outer (turned (1), cornerRadius), outer (turned (2), r),
                        outer (turned (3), cornerRadius), last, centre },
                      { 0, 5, 1, 1, 5, 2, 2, 5, 3, 3, 5, 4 });
        }
        else if (style.join == JoinStyle::bevel || (u1 + u2).getDistanceFromOrigin() < reversalThreshold)
        {
            mesh.add ({ first, centre, last }, { 0, 1, 2 });
        }
        else
        {
            const auto bisector = normalised (u1 + u2);
            // The tip extends both outer edges until they meet, at 1.41 radii for a right angle.
            // It carries the plain radius as its distance, so the whole outer edge has one value.
            const auto tip = at (bisector * (r / u1.getDotProduct (bisector)), -side * r);
            mesh.add ({ first, tip, last, centre }, { 0, 3, 1, 1, 3, 2 });
        }
    }

    StrokeMesh& mesh;
    const StrokeStyle& style;
    Vec2 position, direction;
    float progress = 0.0f;
};
} // namespace

GeometryCount countStrokeGeometry (size_t numPoints, CapStyle cap, JoinStyle join, bool closed) noexcept
{
    // Also keeps the unsigned subtractions below from wrapping around.
    if (numPoints < 2)
        return {};

    // Three points, open, with bevel joins and round caps make 2 bodies, 1 join and 2 caps: 12 + 3
    // + 14 = 29 vertices.
    const size_t bodies = closed ? numPoints : numPoints - 1, joins = closed ? numPoints : numPoints - 2;
    const size_t caps = closed ? 0 : 2;
    return { bodies * bodyCount.vertices + joins * joinCount (join).vertices + caps * capCount (cap).vertices,
             bodies * bodyCount.indices + joins * joinCount (join).indices + caps * capCount (cap).indices };
}

void StrokeBuilder::addPolyline (StrokeMesh& mesh, std::span<const Vec2> points, bool closed, const StrokeStyle& style)
{
    collectDistinctPoints (points);
    if (route.size() < 2)
        return;

    // A, B, C, A becomes the loop A, B, C. If the repeated point stayed, the closing segment would
    // have no length. At least two points remain, because neighbours differ.
    if (route.front() == route.back())
    {
        route.pop_back();
        closed = true;
    }

    const auto count = countStrokeGeometry (route.size(), style.cap, style.join, closed);
    makeRoom (mesh.vertices, count.vertices);
    makeRoom (mesh.indices, count.indices);

    // A loop arrives at its start from the last point, which lets the first lineTo() join the two
    // ends. An open line starts in its own direction and gets no join there.
    Pen pen (mesh, style, route.front(), normalised (closed ? route.front() - route.back() : route[1] - route[0]));
    if (!closed)
        pen.addStartCap();

    for (const auto& point : std::span (route).subspan (1))
        pen.lineTo (point);

    if (closed)
        pen.lineTo (route.front());
    else
        pen.addEndCap();
}

void StrokeBuilder::collectDistinctPoints (std::span<const Vec2> points)
{
    route.clear();

    for (const auto& given : points)
    {
        // Limiting comes before the comparison, since two points far outside can land on the same
        // spot. It makes infinities finite but lets NaN through, for isFinite() to drop.
        const Vec2 point (limitCoordinate (given.x), limitCoordinate (given.y));
        if (point.isFinite() && (route.empty() || point != route.back()))
            route.push_back (point);
    }
}

// Unlike a polyline's body, both sides get a positive distance, equal to the length of `side`.
void addBar (StrokeMesh& mesh, Vec2 from, Vec2 to, Vec2 side)
{
    const float r = side.getDistanceFromOrigin();
    mesh.add (
        { { from - side, r }, { to - side, r }, { from, 0.0f }, { to, 0.0f }, { from + side, r }, { to + side, r } },
        { 0, 2, 1, 1, 2, 3, 2, 5, 3, 2, 4, 5 });
}
} // namespace scprivate
