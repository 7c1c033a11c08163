#pragma once

#include <algorithm>
#include <optional>

namespace dsp1d::ResponseFold
{
/** The lightest step of a ladder of `steps` for which `within` holds, if any, as if it held from some step on: found
    from `start` by strides that double until they cross that step, then by halving them.
*/
template <typename Within>
std::optional<int> lightestStep (int steps, int start, Within&& within)
{
    // The heaviest step known to miss, and the lightest known to hold.
    int misses = -1, holds = steps;
    (within (start) ? holds : misses) = start;

    for (int stride = 1; holds == steps ? misses < steps - 1 : misses < 0 && holds > 0; stride *= 2)
    {
        const int step = holds == steps ? std::min (misses + stride, steps - 1) : std::max (holds - stride, 0);
        (within (step) ? holds : misses) = step;
    }

    while (holds - misses > 1)
    {
        const int step = misses + (holds - misses) / 2;
        (within (step) ? holds : misses) = step;
    }

    return holds < steps ? std::optional<int> (holds) : std::nullopt;
}
} // namespace dsp1d::ResponseFold
