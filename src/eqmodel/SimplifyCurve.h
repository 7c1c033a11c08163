#pragma once

#include <span>
#include <vector>

namespace equi
{
/** The ascending indices of the points that a polyline needs to stay within `tolerance` of evenly spaced values.

    This is Douglas-Peucker with vertical distances. Each pass splits every segment that is still too far off at its
    worst point, so `maxPasses` limits the depth. Up to four values are all kept.
*/
std::vector<unsigned> simplifyCurve (std::span<const float> values, float tolerance, int maxPasses);
} // namespace equi
