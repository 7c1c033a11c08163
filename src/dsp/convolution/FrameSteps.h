#pragma once

#include "dsp/convolution/PartitionPlan.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace dsp1d
{
/** The steps in which a convolution kernel does the work of one whole frame, so that its owner can spread them over
    the time the frame's result may take. The one place that knows their order:

    - a forward transform of each input row, in `passes` steps;
    - the newest partition, added to the older ones' sums, over a share of the bins at each of `shares` steps;
    - an inverse transform of each output, which makes the frame's result and the overlap it leaves, in `passes`
      steps;
    - the turn of the delay line;
    - the older partitions of the next frame, all of them at once over a share of the bins at each step, `shares`
      steps for each partition but one.

    How many passes and shares a frame of a partition takes is the partition plan's to say (PartitionPlan::stepsFor);
    this only orders and decodes them.

    The first three make the frame's result; the older steps already belong to the next frame.
*/
struct FrameSteps : PartitionPlan::Steps
{
    /** About how many kernels share one input's transforms, among whom cost() shares out the making of them. */
    static constexpr int sharingKernels = 4;

    enum class Kind
    {
        forward, ///< `index` is the input row.
        newest,  ///< `index` is the share.
        inverse, ///< `index` is the output.
        turn,
        older ///< `index` counts the older steps from 0.
    };

    struct Step
    {
        Kind kind = Kind::forward;
        int index = 0;
        int pass = 0; ///< Of a transform.
    };

    /** Bins first ... first + count - 1 of a spectrum. */
    struct Bins
    {
        int first = 0, count = 0;
    };

    int inputs = 0, outputs = 0, partitions = 0;
    int partition = 0; ///< Samples of a frame.

    /** None before there is a partition. */
    int count() const noexcept { return partitions > 0 ? resultSteps() + 1 + olderSteps() : 0; }

    /** Those that make the frame's result, which come first. */
    int resultSteps() const noexcept { return (inputs + outputs) * passes + shares; }

    int olderSteps() const noexcept { return (partitions - 1) * shares; }

    Step at (int step) const noexcept
    {
        const int forwards = inputs * passes, inverses = outputs * passes;

        if (step < forwards)
            return { Kind::forward, step / passes, step % passes };

        if (step < forwards + shares)
            return { Kind::newest, step - forwards };

        if (step < forwards + shares + inverses)
            return { Kind::inverse, (step - forwards - shares) / passes, (step - forwards - shares) % passes };

        if (step == forwards + shares + inverses)
            return { Kind::turn };

        return { Kind::older, step - forwards - shares - inverses - 1 };
    }

    /** What step `step` costs on a typical core, in nanoseconds: a model, by which the steps of many kernels are
        spread evenly over the blocks (see StepLedger). A transform of n points costs about n log2 n; cut into S
        sequences and their joins, a join pass costs less than a sequence's and a pass back into a sequence more, as
        it writes every S-th sample. The kernels that hear one input share its transforms, so each pays about a copy
        of the spectrum and a share of making it. A product of spectra costs its bins; the newest partition's share
        also moves the noise on, which costs more a bin.
    */
    double cost (int step) const noexcept
    {
        constexpr double perNewestBin = 1.7, perOlderProduct = 0.35, perCopiedValue = 1.2;
        const int points = 2 * partition, bins = PartitionPlan::binsOf (partition);
        const double transform = transformCost (points), copy = perCopiedValue * 2 * bins;
        const auto what = at (step);

        switch (what.kind)
        {
            case Kind::forward:
                if (passes == 1)
                    return copy + transform / sharingKernels;
                return what.pass == passes - 1 ? copy
                       : what.pass == 0        ? copy / 2 + transform / passes / sharingKernels
                                               : transform / passes / sharingKernels;
            case Kind::inverse:
                if (passes == 1)
                    return transform;
                return transform / passes * (what.pass < passes - sequences ? 0.7 : 2.0);
            case Kind::newest: return perNewestBin * outputs * bins / shares;
            case Kind::older: return perOlderProduct * outputs * (partitions - 1) * bins / shares;
            case Kind::turn: break;
        }

        return 0.0;
    }

    /** Of a real transform of `points` points, as cost() models it. */
    static double transformCost (int points) noexcept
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

    /** Where in a period of `partition` samples a frame heard whole in the period before is handed over to its steps,
        for a stage whose steps are at `phase` (0..1, see IRConvolver::setStepPhase).

        The first steps, at an even pace from the hand-over, must end with the period. Stages whose phases differ take
        their steps in turn, and different ones at a time: the phase places the hand-over within the time between two
        steps, so that phases apart stay apart whatever that time, and twice the phase, whose neighbours are others,
        places it some whole steps into the room.
    */
    int handOverAt (double phase) const noexcept
    {
        const int all = count(), period = partition;
        const int room = all > 0 ? period - (resultSteps() * period + all - 1) / all : 0;
        const double between = all > 0 ? static_cast<double> (period) / all : 0.0;
        const double wholeSteps = between > 0.0 ? std::floor (room / between) : 0.0;
        const double twice = 2.0 * phase - std::floor (2.0 * phase);
        const double at = (std::floor (twice * wholeSteps) + phase) * between;
        return std::clamp (static_cast<int> (at), 0, std::max (room, 0));
    }

    bool isLastPass (const Step& step) const noexcept { return step.pass == passes - 1; }

    /** The bins of an older step, of a spectrum of `bins`: whole vectors of noise to each step but the last. */
    Bins olderBins (int olderStep, int bins) const noexcept { return share (olderStep, olderSteps(), bins); }

    /** The bins of a share of the newest partition. */
    Bins newestBins (int index, int bins) const noexcept { return share (index, shares, bins); }

    static Bins share (int index, int count, int bins) noexcept
    {
        constexpr int vector = PartitionPlan::binsPerNoiseVector;
        const auto edge = [=] (int k) { return k >= count ? bins : k * bins / count / vector * vector; };
        return { edge (index), edge (index + 1) - edge (index) };
    }
};
} // namespace dsp1d
