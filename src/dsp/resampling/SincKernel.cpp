/*
 * Resamples one or two rows by summing input samples on both sides of a fractional position,
 * weighted from a one-sided table. The entry point picks the row count at compile time and runs
 * the loop through dispatch(). That loop carries index and fraction from output to output and
 * writes them back at the end, so a later call can continue from there.
 */
#include "dsp/resampling/SincKernel.h"

#include "dsp/math/Dispatch.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace dsp1d
{
namespace
{
/** Interpolates one or two rows at one position. The weights are found once, and each row's sums are taken in the
    same order as if it were alone.
*/
template <int Rows>
void interpolateAt (const SincKernelArgs& args, int index, int outputIndex, float fraction, float ratio) noexcept
{
    const float stretch = std::max (1.0f, ratio);
    const float pointsPerUnit = args.tablePointsPerUnit / stretch;
    // The loop below works in whole groups, so 21 taps are summed as 24. As maxTaps is a multiple
    // of the group, this cannot pass it.
    const auto taps =
        static_cast<int> (std::min (std::round (stretch * args.tapsAtUnitRatio), static_cast<float> (args.maxTaps)));

    const auto weightAt = [table = args.table, pointsPerUnit] (float distance)
    {
        // Position 2.25 takes three quarters of point 2 and a quarter of point 3, so the table
        // needs one point past the furthest read.
        const float position = distance * pointsPerUnit;
        const auto k = static_cast<int> (position);
        return table[k] + (table[k + 1] - table[k]) * (position - static_cast<float> (k));
    };

    const float* centre = args.input[0] + index;
    // With one row this is input[0] again, so input[1] is not read.
    const float* other = args.input[Rows - 1] + index;
    // Separate lane sums fix the order of the additions, on which the rounding depends.
    float sums[sincTapGroup] {}, otherSums[sincTapGroup] {}, weights[sincTapGroup] {};

    for (int first = 1; first <= taps; first += sincTapGroup)
    {
        for (int lane = 0; lane < sincTapGroup; ++lane)
        {
            const int k = first + lane;
            const float ahead = weightAt (static_cast<float> (k) - fraction);
            const float behind = weightAt (static_cast<float> (k) + fraction);
            sums[lane] += ahead * centre[k] + behind * centre[-k];

            if constexpr (Rows > 1)
                otherSums[lane] += ahead * other[k] + behind * other[-k];

            weights[lane] += ahead + behind;
        }
    }

    const float centreWeight = weightAt (fraction);
    const float weightSum = std::accumulate (weights, weights + sincTapGroup, centreWeight);
    args.output[0][outputIndex] = std::accumulate (sums, sums + sincTapGroup, centreWeight * centre[0]) / weightSum;

    if constexpr (Rows > 1)
        args.output[1][outputIndex] =
            std::accumulate (otherSums, otherSums + sincTapGroup, centreWeight * other[0]) / weightSum;
}

template <int Rows>
void interpolateAll (const SincKernelArgs& args) noexcept
{
    int index = *args.inputIndex, count = 0;
    float fraction = *args.fraction;

    // Makes one output before testing the limits, hence the caller's check of outputCount.
    do
    {
        const float ratio = args.ratios[count];
        interpolateAt<Rows> (args, index, count++, fraction, ratio);

        // From fraction 0.75, a step of 1.5 gives 2.25: the index moves by 2 and 0.25 remains.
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
    static_assert (sincMaxRows == 2);

    if (args.outputCount <= 0)
        return;

    if (args.rows >= 2)
        dispatch ([args] { interpolateAll<2> (args); });
    else
        dispatch ([args] { interpolateAll<1> (args); });
}
} // namespace dsp1d
