#pragma once

#include "canvas/geometry/StrokeBuilder.h"

namespace scprivate
{
/** Turns the area between two curves into triangles: a strip for its inside, and a band along its outline.

    The area is pinched where the curves cross, and broken where they run together. Keep one builder for many polygons:
    it reuses its storage.
*/
class BandBuilder
{
public:
    /** The outline reaches `radius` to both sides of the edge. Columns that are not numbers are left out. */
    void addPolygon (Mesh<Vec2>& inside, StrokeMesh& outline, std::span<const FillColumn> polygon, float radius);

private:
    /** Orders each column so that y1 <= y2, and adds one without height at each crossing. */
    void sortColumns (std::span<const FillColumn> polygon);
    void addOutline (StrokeMesh& outline, std::span<const FillColumn> run, float radius);

    std::vector<FillColumn> columns;
    std::vector<Vec2> outlinePoints;
    StrokeBuilder strokes;
};
} // namespace scprivate
