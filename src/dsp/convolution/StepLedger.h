#pragma once

#include <algorithm>
#include <cstdint>

namespace dsp1d
{
/** The work that the convolvers playing side by side on one thread do in one block, against the even share of it,
    both in the modelled cost of ConvolutionCosts: the later stages' steps, and what the heads' frames cost beyond their
    average in the calls that transform them.

    Each later stage paces its steps evenly, but they come whole, some cost many times what others do, and the heads
    transform their frames in some blocks and not in others: where the heavy ones meet, a block carries far more than
    its share, at the same place in every cycle. A stage whose next step would take the block beyond its share puts
    that step off, if it can wait, so that a heavy step of one convolver, or a heavy head, pushes the others' steps to
    the blocks after it instead of meeting them. A step can wait while the stage, at twice its even pace, would still
    take all of its frame's steps before the next hand-over and those of the result before it plays. Which block a
    step falls on changes no output. Audio thread only.

    The second of the four ways of spreading the work (see IRConvolver::setStepPhase). Measured on eight slots of
   65,536-tap stereo responses, medians of runs: without the ledger, the slowest place in the longest period at 192 kHz
   in blocks of 32 costs 1.75 times the median block instead of 1.5; the slowest block while a host loads presets one
    after the other, in blocks of 64 at 48 kHz, 0.35 of the block's duration instead of 0.20, up to 0.78 in one run;
    the slowest block after a host's calls drop from 1024 to 32 samples, 0.34 instead of 0.22.
*/
class StepLedger
{
public:
    /** A call that begins at `position`, in the count that all who share the ledger follow. One at another position
        than the block's so far begins the next block: a count that starts again, as after a reset, needs nothing
        more, and the rare call of a convolver that catches up on earlier samples only leaves fewer steps put off.
    */
    void enter (std::int64_t position) noexcept
    {
        if (position == blockStart)
            return;

        blockStart = position;
        shareBefore = share;
        share = spent = 0.0;
        stepsTaken = 0;
    }

    /** The even share of some work in this block, */
    void allow (double cost) noexcept { share += cost; }

    /** and what it costs here. */
    void spend (double cost) noexcept { spent += cost; }

    /** Whether a step of `cost` fits in the block. The first step always does. Those who play later in the block have
        not allowed their share yet, so it is taken to be at least the last block's.
    */
    bool admits (double cost) const noexcept
    {
        return stepsTaken == 0 || spent + cost <= headroom * std::max (share, shareBefore);
    }

    void spendOnStep (double cost) noexcept
    {
        spend (cost);
        ++stepsTaken;
    }

private:
    // Above the even share, for the steps that come whole. From 1 to 1.25 the slowest place in the longest period at
    // 192 kHz in blocks of 32 measures 1.5 times the median block; at 1.6, 1.66 times, as more heavy steps meet.
    static constexpr double headroom = 1.25;

    std::int64_t blockStart = -1;
    double share = 0.0, shareBefore = 0.0, spent = 0.0;
    int stepsTaken = 0;
};
} // namespace dsp1d
