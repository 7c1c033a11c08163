#pragma once

#include "dsp/convolution/PartitionPlan.h"

#include <algorithm>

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

    How many passes and shares a frame of a partition takes is the partition plan's to say (PartitionPlan::stepsFor),
    and what each step costs is ConvolutionCosts'; this only orders and decodes them.

    The first three make the frame's result; the older steps already belong to the next frame.
*/
struct FrameSteps : PartitionPlan::Steps
{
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
