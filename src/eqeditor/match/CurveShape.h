#pragma once

#include "canvas/geometry/Shapes.h"
#include "eqmodel/match/VMGuts.h"

#include <optional>

namespace eqmatchui
{
/** One of the view model's curves as a thinned line and the area under it, in pixels. It belongs to one thread. */
class CurveShape
{
public:
    /** Where points land: `i` at `x = i * pixelsPerPoint`, and a level at `y = yAtZeroDb - dB * pixelsPerDb`. */
    struct Mapping
    {
        float yOf (float db) const noexcept { return yAtZeroDb - db * pixelsPerDb; }
        bool operator== (const Mapping&) const = default;

        float pixelsPerPoint = 0.0f, yAtZeroDb = 0.0f, pixelsPerDb = 0.0f;
        float right = 0.0f, bottom = 0.0f; ///< The line stops at the one, and the area reaches down to the other.
    };

    /** Picks the matched curve rather than a side's. */
    struct MatchedCurve
    {};

    CurveShape (Side shownSide, float toleranceDb) : side (shownSide), tolerance (toleranceDb) {}
    CurveShape (MatchedCurve, float toleranceDb) : tolerance (toleranceDb) {}

    /** Rebuilds the shape if the curve or the mapping has changed. While the curve is locked, the old shape stays. */
    void update (const VMGuts&, const Mapping&);

    const Polyline& line() const noexcept { return outline; }
    const FillPolygon& area() const noexcept { return columns; }

private:
    const std::optional<Side> side; ///< None for the matched curve.
    const float tolerance;

    int seenChanges = 0;
    Mapping seenMapping;
    Polyline outline;
    FillPolygon columns;
};
} // namespace eqmatchui
