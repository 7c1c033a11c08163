#pragma once

#include "dsp/convolution/FrameSteps.h"
#include "dsp/convolution/PartitionPlan.h"
#include "dsp/convolution/StepLedger.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace dsp1d
{
/** What the work of the convolution costs on a typical core, in nanoseconds: the one model by which the head chooses
    how to play a short call, and by which the steps of many kernels are spread evenly over the blocks (StepLedger).
    It decides only where and how work is done, never a sample of the output.

    A transform of n points costs about n log2 n; cut into S sequences and their joins, a join pass costs less than a
    sequence's and a pass back into a sequence more, as it writes every S-th sample. The kernels that hear one input
    share its transforms, so each pays about a copy of the spectrum and a share of making it. A product of spectra
    costs its bins; the newest partition's share also moves the noise on, which costs more a bin.
*/
struct ConvolutionCosts
{
    /** About how many kernels share one input's transforms, among whom the making of them is shared out. */
    static constexpr int sharingKernels = 4;

    /** What a point of the frame's transforms costs, against a direct multiply-add, in the head's choice between the
        two.
    */
    static constexpr int directSumsPerTransformPoint = 4;

    /** Of a real transform of `points` points. */
    static double transform (int points) noexcept
    {
        constexpr double perTransformPoint = 0.3;
        if (points <= 1)
            return 0.0;

        // The lengths planned are powers of two, whose logarithm is the count of their trailing zeros.
        const double levels = std::has_single_bit (static_cast<unsigned> (points))
                                  ? static_cast<double> (std::countr_zero (static_cast<unsigned> (points)))
                                  : std::log2 (static_cast<double> (points));
        return perTransformPoint * points * levels;
    }

    /** Of step `step` of a frame cut into `steps`. */
    static double ofStep (const FrameSteps& steps, int step) noexcept
    {
        using Kind = FrameSteps::Kind;
        constexpr double perNewestBin = 1.7, perOlderProduct = 0.35, perCopiedValue = 1.2;
        const auto& [passes, shares, sequences] = static_cast<const PartitionPlan::Steps&> (steps);
        const int points = 2 * steps.partition, bins = PartitionPlan::binsOf (steps.partition);
        const double whole = transform (points), copy = perCopiedValue * 2 * bins;
        const auto what = steps.at (step);

        switch (what.kind)
        {
            case Kind::forward:
                if (passes == 1)
                    return copy + whole / sharingKernels;
                return what.pass == passes - 1 ? copy
                       : what.pass == 0        ? copy / 2 + whole / passes / sharingKernels
                                               : whole / passes / sharingKernels;
            case Kind::inverse:
                if (passes == 1)
                    return whole;
                return whole / passes * (what.pass < passes - sequences ? 0.7 : 2.0);
            case Kind::newest: return perNewestBin * steps.outputs * bins / shares;
            case Kind::older: return perOlderProduct * steps.outputs * (steps.partitions - 1) * bins / shares;
            case Kind::turn: break;
        }

        return 0.0;
    }

    /** Of all `count` steps of a frame, summed in their order. */
    static double ofFrame (const FrameSteps& steps, int count) noexcept
    {
        double cost = 0.0;

        for (int step = 0; step < count; ++step)
            cost += ofStep (steps, step);

        return cost;
    }

    /** Tells `ledger` what a head's call of `length` samples from `fill` samples into a frame of `partition` costs,
        and its even share. A call that finishes a frame transforms it both ways, and the first call after brings the
        older partitions' share back to samples; the others sum directly, which costs far less.
    */
    static void countHeadCall (StepLedger& ledger, int partition, int fill, int length, int inputs,
                               int outputs) noexcept
    {
        const double frameTransform = transform (2 * partition);
        const double perFrame = frameTransform * (inputs + 2 * outputs);
        ledger.allow (perFrame * length / partition);

        if (fill + length >= partition)
            ledger.spend (frameTransform * (inputs + outputs) * ((fill + length) / partition));

        if (fill == 0 && length < partition)
            ledger.spend (frameTransform * outputs);
    }

    /** Whether a head's next `count` samples from `fill` samples into a frame of `partition`, which do not finish the
        frame, cost less with the first partition summed sample by sample than with the frame's transforms.

        The frame's transforms, one each way and the newest partition's products, cost about as much as
        directSumsPerTransformPoint * 2N log2 2N direct multiply-adds, for a partition of N; the direct sums for a call
        of c samples from f cost about c * (f + c / 2). Within a partition of up to 128 it is always the direct sums.
    */
    static bool sumsNewestDirectly (int partition, int fill, int count) noexcept
    {
        if (fill + count >= partition)
            return false;

        const int transformSize = 2 * partition;
        const auto direct = static_cast<std::int64_t> (count) * (fill + count / 2);
        const auto transformPoints =
            static_cast<std::int64_t> (transformSize) * std::countr_zero (static_cast<unsigned> (transformSize));
        return direct <= directSumsPerTransformPoint * transformPoints;
    }
};
} // namespace dsp1d
