#pragma once

#include "canvas/geometry/Mesh.h"
#include "canvas/geometry/Shapes.h"

#include <span>

namespace scprivate
{
struct StrokeStyle
{
    float radius = 0.0f; ///< How far the triangles reach from the centre line.
    CapStyle cap = CapStyle::butt;
    JoinStyle join = JoinStyle::bevel;
};

struct GeometryCount
{
    size_t vertices = 0, indices = 0;
};

/** The most that a polyline of so many points can need, if it is stroked open or closed as given. */
GeometryCount countStrokeGeometry (size_t numPoints, CapStyle cap, JoinStyle join, bool closed) noexcept;

/** Turns polylines into triangles: a body for each segment, joins where the route bends, and caps at open ends.

    Distances are negative on the side of leftNormal(). Keep one builder for many lines: it reuses its storage.
*/
class StrokeBuilder
{
public:
    /** Fewer than two distinct points add nothing. A line whose ends coincide is closed. */
    void addPolyline (StrokeMesh& mesh, std::span<const Vec2> points, bool closed, const StrokeStyle& style);

    /** A loop with bevelled corners. */
    void buildClosedStroke (StrokeMesh& mesh, std::span<const Vec2> points, float radius)
    {
        addPolyline (mesh, points, true, { .radius = radius });
    }

private:
    void collectDistinctPoints (std::span<const Vec2> points);

    std::vector<Vec2> route;
};

/** A straight bar without caps, from the centre line out by `side` both ways. */
void addBar (StrokeMesh& mesh, Vec2 from, Vec2 to, Vec2 side);
} // namespace scprivate
