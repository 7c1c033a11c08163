#pragma once

namespace dsp1d
{
/** The steps in which a convolution kernel does the work of one whole frame, so that its owner can spread them over
    the time the frame's result may take. The one place that knows their order:

    - a forward transform of each input row;
    - the newest partition, added to the older ones' sums;
    - an inverse transform of each output, which makes the frame's result and the overlap it leaves;
    - the turn of the delay line;
    - the older partitions of the next frame, all of them at once over a share of the bins at each step, one step
      fewer than there are partitions.

    The first three make the frame's result; the older steps already belong to the next frame.
*/
struct FrameSteps
{
    enum class Kind
    {
        forward, ///< `index` is the input row.
        newest,
        inverse, ///< `index` is the output.
        turn,
        older ///< `index` counts the older steps from 0.
    };

    struct Step
    {
        Kind kind = Kind::forward;
        int index = 0;
    };

    /** Bins first ... first + count - 1 of a spectrum. */
    struct Bins
    {
        int first = 0, count = 0;
    };

    int inputs = 0, outputs = 0, partitions = 0;

    /** None before there is a partition. */
    int count() const noexcept { return partitions > 0 ? inputs + outputs + partitions + 1 : 0; }

    /** Those that make the frame's result, which come first. */
    int resultSteps() const noexcept { return inputs + 1 + outputs; }

    int olderSteps() const noexcept { return partitions - 1; }
    bool isLastOlder (int olderStep) const noexcept { return olderStep == olderSteps() - 1; }

    Step at (int step) const noexcept
    {
        if (step < inputs)
            return { Kind::forward, step };

        if (step == inputs)
            return { Kind::newest, 0 };

        if (step <= inputs + outputs)
            return { Kind::inverse, step - inputs - 1 };

        if (step == inputs + outputs + 1)
            return { Kind::turn, 0 };

        return { Kind::older, step - inputs - outputs - 2 };
    }

    /** The bins of an older step, of a spectrum of `bins`: whole vectors of noise to each step but the last. */
    Bins olderBins (int olderStep, int bins) const noexcept
    {
        const int steps = olderSteps();
        const auto edge = [=] (int k) { return k >= steps ? bins : k * bins / steps / 8 * 8; };
        return { edge (olderStep), edge (olderStep + 1) - edge (olderStep) };
    }
};
} // namespace dsp1d
