#include "dsp/resampling/SincKernel.h"

#include "dsp/math/Dispatch.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace dsp1d
{
namespace
{
float interpolateAt (const SincKernelArgs& args, const float* centre, float fraction, float ratio) noexcept
{
    const float stretch = std::max (1.0f, ratio);
    const float pointsPerUnit = args.tablePointsPerUnit / stretch;
    const auto taps =
        static_cast<int> (std::min (std::round (stretch * args.tapsAtUnitRatio), static_cast<float> (args.maxTaps)));

    const auto weightAt = [table = args.table, pointsPerUnit] (float distance)
    {
        const float position = distance * pointsPerUnit;
        const auto k = static_cast<int> (position);
        return table[k] + (table[k + 1] - table[k]) * (position - static_cast<float> (k));
    };

    float sums[sincTapGroup] {}, weights[sincTapGroup] {};

    for (int first = 1; first <= taps; first += sincTapGroup)
    {
        for (int lane = 0; lane < sincTapGroup; ++lane)
        {
            const int k = first + lane;
            const float ahead = weightAt (static_cast<float> (k) - fraction);
            const float behind = weightAt (static_cast<float> (k) + fraction);
            sums[lane] += ahead * centre[k] + behind * centre[-k];
            weights[lane] += ahead + behind;
        }
    }

    const float centreWeight = weightAt (fraction);
    return std::accumulate (sums, sums + sincTapGroup, centreWeight * centre[0])
           / std::accumulate (weights, weights + sincTapGroup, centreWeight);
}

void interpolateAll (const SincKernelArgs& args) noexcept
{
    int index = *args.inputIndex, count = 0;
    float fraction = *args.fraction;

    do
    {
        const float ratio = args.ratios[count];
        args.output[count++] = interpolateAt (args, args.input + index, fraction, ratio);

        const float advanced = fraction + ratio * args.stepScale;
        const auto whole = static_cast<int> (advanced);
        index += whole;
        fraction = advanced - static_cast<float> (whole);
    } while (count < args.outputCount && index < args.inputLimit);

    *args.inputIndex = index;
    *args.fraction = fraction;
    *args.produced = count;
}
} // namespace

void sincInterpolateKernel (const SincKernelArgs& args) noexcept
{
    if (args.outputCount > 0)
        dispatch ([args] { interpolateAll (args); });
}
} // namespace dsp1d
