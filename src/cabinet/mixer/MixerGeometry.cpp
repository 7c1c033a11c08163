#include "cabinet/mixer/MixerGeometry.h"

#include "core/Exception.h"
#include "platform/math/Trigonometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace er3
{
void MixerGeometry::setNumCorners (int newCount)
{
    if (newCount == count)
        return;

    if (newCount > maxCorners)
        throw miniwl::Exception ("max capacity reached!");

    count = newCount;

    if (count < 2)
    {
        corners = { centre };
    }
    else if (count == 2)
    {
        corners = { Point (0.0, centre.y), Point (1.0, centre.y) };
    }
    else
    {
        for (int k = 0; k < count; ++k)
        {
            const double angle = 2.0 * std::numbers::pi * k / count - std::numbers::pi / 2.0;
            corners[static_cast<std::size_t> (k)] =
                centre + Point (platform::cosine (angle), platform::sine (angle)) / 2.0;
        }
    }

    setPoint (point);
}

void MixerGeometry::setPoint (Point wanted) noexcept
{
    if (count < 2)
    {
        point = centre;
        weights = { 1.0 };
    }
    else if (count == 2)
    {
        point = nearestOnEdge (wanted, 0);
        weights = { 1.0 - point.x, point.x };
    }
    else
    {
        point = nearestInPolygon (wanted);
        weights = wachspressWeights();
    }
}

/** Edge i runs from corner i to the next. Its triangle with the point counts as negative if the point is beyond it. */
MixerGeometry::Values MixerGeometry::areasOverEdges (Point p) const noexcept
{
    Values areas {};

    for (int i = 0; i < count; ++i)
    {
        const auto a = getCorner (i) - p, b = getCorner ((i + 1) % count) - p;
        areas[static_cast<std::size_t> (i)] = (a.x * b.y - a.y * b.x) / 2.0;
    }

    return areas;
}

MixerGeometry::Point MixerGeometry::nearestInPolygon (Point p) const noexcept
{
    // In a regular polygon, the nearest edge is the one that the point lies farthest beyond.
    const auto areas = areasOverEdges (p);
    const auto farthest = std::min_element (areas.begin(), areas.begin() + count);

    return *farthest >= 0.0 ? p : nearestOnEdge (p, static_cast<int> (farthest - areas.begin()));
}

MixerGeometry::Point MixerGeometry::nearestOnEdge (Point p, int edge) const noexcept
{
    const auto start = getCorner (edge), along = getCorner ((edge + 1) % count) - start;
    return start + along * std::clamp ((p - start).getDotProduct (along) / along.getDotProduct (along), 0.0, 1.0);
}

/** A corner weighs as much as the product of the areas over the edges that do not meet at it. Nothing is divided by an
    area, so this holds on the outline too.
*/
MixerGeometry::Values MixerGeometry::wachspressWeights() const noexcept
{
    const auto areas = areasOverEdges (point);
    const auto n = static_cast<std::size_t> (count);
    Values products {};
    double total = 0.0;

    for (std::size_t corner = 0; corner < n; ++corner)
    {
        products[corner] = 1.0;

        for (std::size_t step = 1; step + 1 < n; ++step)
            products[corner] *= std::max (0.0, areas[(corner + step) % n]); // in this order, never -0

        total += products[corner];
    }

    for (auto& product : products)
        product /= total;

    return products;
}
} // namespace er3
