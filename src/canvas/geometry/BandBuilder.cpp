/*
 * Turns a band, given as columns with two heights at each x, into triangles for its inside and a
 * closed stroke for its outline. The columns are first put in order, with y1 no greater than y2
 * and a flat column added where the edges cross, and then split into runs that have height. Each
 * run goes to both meshes. The working buffers are members that each polygon overwrites.
 */
#include "canvas/geometry/BandBuilder.h"

#include <algorithm>
#include <cmath>

namespace scprivate
{
namespace
{
bool isFlat (const FillColumn& column) noexcept
{
    return column.y1 == column.y2;
}

float signedHeight (const FillColumn& column) noexcept
{
    return column.y2 - column.y1;
}

FillColumn crossingBetween (const FillColumn& a, const FillColumn& b) noexcept
{
    // The two heights have opposite signs, so the divisor cannot be zero. Heights of 2 and -6 give
    // 2 / 8 = 0.25, a quarter of the way from a to b, where the edges meet.
    const float t = std::abs (signedHeight (a) / (signedHeight (a) - signedHeight (b)));
    const float y = std::lerp (a.y1, b.y1, t);
    return { std::lerp (a.x, b.x, t), y, y };
}

/** The first stretch that has height, with the flat columns at its ends. A single flat column does not end it. */
std::span<const FillColumn> firstRun (std::span<const FillColumn> columns)
{
    const auto firstOpen = std::find_if_not (columns.begin(), columns.end(), isFlat);
    if (firstOpen == columns.end())
        return {};

    const auto bothFlat = [] (const FillColumn& a, const FillColumn& b) { return isFlat (a) && isFlat (b); };
    const auto closing = std::adjacent_find (firstOpen, columns.end(), bothFlat);
    // With F for flat and O for open, F F O F O F F gives the run F O F O F, at indices 1 to 5.
    // The second flat column of the closing pair is left for the next run.
    return { firstOpen == columns.begin() ? firstOpen : firstOpen - 1,
             closing == columns.end() ? closing : closing + 1 };
}

void addStrip (Mesh<Vec2>& mesh, std::span<const FillColumn> run)
{
    for (const auto& column : run)
    {
        // Must come before the new vertices are added: 0 and 1 are then the previous column's
        // pair, and 2 and 3 the pair about to follow.
        if (&column != run.data())
            mesh.addIndices (mesh.vertices.size() - 2, { 0, 2, 3, 0, 1, 3 });

        mesh.vertices.emplace_back (column.x, column.y1);
        mesh.vertices.emplace_back (column.x, column.y2);
    }
}
} // namespace

void BandBuilder::addPolygon (Mesh<Vec2>& inside, StrokeMesh& outline, std::span<const FillColumn> polygon,
                              float radius)
{
    sortColumns (polygon);
    if (columns.size() < 2)
        return;

    const FillColumn* const end = columns.data() + columns.size();

    for (auto run = firstRun (columns); !run.empty(); run = firstRun ({ run.data() + run.size(), end }))
    {
        addStrip (inside, run);
        addOutline (outline, run, radius);
    }
}

void BandBuilder::sortColumns (std::span<const FillColumn> polygon)
{
    columns.clear();
    FillColumn previous;

    for (const auto& given : polygon)
    {
        const FillColumn column { limitCoordinate (given.x), limitCoordinate (given.y1), limitCoordinate (given.y2) };
        // A NaN in any of the three carries through the sum. The column is then skipped without
        // becoming the previous one, so its neighbours are joined directly.
        if (std::isnan (column.x + column.y1 + column.y2))
            continue;

        if (signedHeight (previous) * signedHeight (column) < 0.0f)
            columns.push_back (crossingBetween (previous, column));

        columns.push_back ({ column.x, std::min (column.y1, column.y2), std::max (column.y1, column.y2) });
        // Kept unsorted, because the sign of its height is what reveals a crossing before the next
        // column.
        previous = column;
    }
}

void BandBuilder::addOutline (StrokeMesh& outline, std::span<const FillColumn> run, float radius)
{
    // Out along the top and back along the bottom, which puts the negative distances inside.
    outlinePoints.clear();

    for (const auto& column : run)
        outlinePoints.emplace_back (column.x, column.y1);

    for (auto column = run.rbegin(); column != run.rend(); ++column)
        outlinePoints.emplace_back (column->x, column->y2);

    strokes.buildClosedStroke (outline, outlinePoints, radius);
}
} // namespace scprivate
