#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace er3
{
/** A point among the corners of a regular polygon in the unit square, and each corner's share in it.

    Three or more corners lie on the inscribed circle, from (0.5, 0) on; two lie at (0, 0.5) and (1, 0.5); one lies in
    the centre. The weights are never negative, add up to 1, and reproduce the point as a mean of the corners.
*/
class MixerGeometry
{
public:
    using Point = juce::Point<double>;

    static constexpr int maxCorners = 8;

    /** Throws `miniwl::Exception` for more than `maxCorners`. Nothing else here allocates. */
    void setNumCorners (int newCount);

    /** A point outside the polygon goes to the nearest one on its outline. */
    void setPoint (Point wanted) noexcept;

    /** -1 until it is set. */
    int getNumCorners() const noexcept { return count; }

    Point getPoint() const noexcept { return point; }
    Point getCorner (int index) const noexcept { return corners[static_cast<std::size_t> (index)]; }
    double getWeight (int index) const noexcept { return weights[static_cast<std::size_t> (index)]; }

private:
    using Values = std::array<double, maxCorners>;

    static constexpr Point centre { 0.5, 0.5 };

    Values areasOverEdges (Point) const noexcept;
    Point nearestInPolygon (Point) const noexcept;
    Point nearestOnEdge (Point, int edge) const noexcept;
    Values wachspressWeights() const noexcept;

    int count = -1;
    Point point = centre;
    std::array<Point, maxCorners> corners;
    Values weights {};
};
} // namespace er3
