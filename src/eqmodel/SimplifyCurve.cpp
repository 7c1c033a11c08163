/*
 * Thins a curve by recursion: a segment is either replaced by its end point or split where the
 * curve strays furthest from the straight line. The first index is stored up front and keepPoints
 * appends the rest.
 */
#include "eqmodel/SimplifyCurve.h"

#include <cmath>
#include <numeric>

namespace equi
{
namespace
{
constexpr std::size_t shortestToSimplify = 5;

/** Appends the points that are needed after `first`, up to and including `last`. */
void keepPoints (std::vector<unsigned>& kept, std::span<const float> values, unsigned first, unsigned last,
                 float tolerance, int passesLeft)
{
    const float slope = (values[last] - values[first]) / float (last - first);
    unsigned worst = first;
    float worstDistance = -1.0f;

    // With no passes left the loop is skipped, `worst` stays at `first`, and the segment is kept
    // whole.
    for (unsigned i = first + 1; i < last && passesLeft > 0; ++i)
    {
        if (const float distance = std::abs (values[i] - (values[first] + slope * float (i - first)));
            distance > worstDistance)
        {
            worst = i;
            worstDistance = distance;
        }
    }

    if (worst == first || worstDistance < tolerance)
        return kept.push_back (last);

    // The left part comes first to keep the indices ascending. It appends `worst` as its end, so
    // the right part doesn't repeat it. For 0, 0, 1, 0, 0 the first split is at index 2.
    keepPoints (kept, values, first, worst, tolerance, passesLeft - 1);
    keepPoints (kept, values, worst, last, tolerance, passesLeft - 1);
}
} // namespace

std::vector<unsigned> simplifyCurve (std::span<const float> values, float tolerance, int maxPasses)
{
    const bool keepsAll = values.size() < shortestToSimplify;
    std::vector<unsigned> kept (keepsAll ? values.size() : 1);
    std::iota (kept.begin(), kept.end(), 0u);

    if (!keepsAll)
        keepPoints (kept, values, 0, unsigned (values.size() - 1), tolerance, maxPasses);

    return kept;
}
} // namespace equi
