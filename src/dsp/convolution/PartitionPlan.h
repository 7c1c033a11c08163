#pragma once

#include "dsp/fft/RealFFTInPasses.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace dsp1d
{
/** Where a zero-latency convolution cuts its IR: the one place that knows the layout.

    The head runs in uniform partitions that it transforms at every call as far as its frame is filled, so a call
    shorter than its partition still pays the head's whole transforms, and a call longer than it pays for several of
    its frames. Its partition therefore follows the calls the host makes: short calls get a short head, long calls a
    long one, which also takes in more taps, as its partitions then cost less than a later stage's. Each later stage
    holds the taps from twice its partition to twice the next one's, so that what it computes from one period of
    input is due only the period after the next, and its work can be spread over that time.

    A stage's frame is spread over the period after the next in steps (see FrameSteps), whose layout the plan also
    holds: a stage whose transforms are long cuts each into passes and its sums into as many shares of the bins, so
    that none of its steps costs much more than a transform of a shorter frame. The kernels and the shared transforms
    take it from here.

    A plan is a plain value, made off the audio thread. Plans of one IR length give the same output, to rounding,
    whatever calls they were made for.
*/
struct PartitionPlan
{
    /** Transforms longer than this many points are cut into passes of at most as many, and the sums beside them into
        this many shares of the bins.
    */
    static constexpr int longestPass = 4096, sharesOfCutSums = 4;

    /** The noise against denormal numbers is made this many bins at a time: shares of a spectrum's bins are cut at
        its multiples, so that what a share adds does not depend on how the bins are shared out.
    */
    static constexpr int binsPerNoiseVector = 8;

    /** How a frame of a partition is cut into steps. */
    struct Steps
    {
        int passes = 1;    ///< Of each transform.
        int shares = 1;    ///< Of the bins, for each partition summed.
        int sequences = 1; ///< Into which a transform cut into passes interleaves its points.

        bool operator== (const Steps&) const = default;
    };

    static constexpr bool cutsTransforms (int partition) noexcept { return 2 * partition > longestPass; }

    /** The steps of a frame of `partition` samples, for a kernel that works in steps. */
    static constexpr Steps stepsFor (int partition) noexcept
    {
        if (!cutsTransforms (partition))
            return {};
        return { RealFFTInPasses<double>::passesFor (2 * partition, longestPass), sharesOfCutSums,
                 RealFFTInPasses<double>::sequencesFor (2 * partition, longestPass) };
    }

    struct Stage
    {
        int partition = 0;
        int firstTap = 0; ///< Twice the partition.
        int end = 0;      ///< Where the next stage begins, or the end of the IR.
        Steps steps {};   ///< Of its frames.

        bool operator== (const Stage&) const = default;
    };

    static constexpr int maxStages = 3;

    /** The head's partition lies between these, a power of two. */
    static constexpr int shortestHead = 64, longestHeadPartition = 1024;

    /** Calls shorter than this still get a head of this partition: a shorter one holds too many partitions before the
        first stage begins. Only an IR shorter than it gets a shorter head.
    */
    static constexpr int shortestHeadForCalls = 128;

    /** The calls a plan is made for before any have been seen. */
    static constexpr int defaultCalls = 128;

    /** An IR of up to this many taps runs in the head alone, which costs less than any stage's transforms. */
    static constexpr int longestHead = 2048;

    /** The first stage's partition, unless the head's is longer. */
    static constexpr int firstStagePartition = 512;

    /** The partitions of the stages after the first for an IR of up to `longestShortLayout` taps, and for a longer
        one; 0 for none. A stage costs fewer multiply-adds a sample the longer its partitions, and more transforms, so
        a long IR gets a third stage of long partitions where a shorter one would not reach far into it.
    */
    static constexpr std::array<std::array<int, maxStages - 1>, 2> laterStagePartitions { { { 2048, 0 },
                                                                                            { 2048, 8192 } } };
    static constexpr int longestShortLayout = 49152;

    /** The longest partition of any stage, which every other divides: frames that begin at its multiples begin
        together in every plan.
    */
    static constexpr int longestPeriod = 8192;

    /** The partitions of `partition` samples that hold `taps` taps, or that a call of as many samples reaches. */
    static constexpr int partitionsOf (int taps, int partition) noexcept { return (taps + partition - 1) / partition; }

    /** Where `position`, in any count of samples, falls in a frame of `partition` samples: all frames begin at its
        multiples.
    */
    static constexpr int placeInFrame (std::int64_t position, int partition) noexcept
    {
        return static_cast<int> ((position % partition + partition) % partition);
    }

    /** The start of the frame of `partition` samples that holds `position`. */
    static constexpr std::int64_t frameStartAtOrBefore (std::int64_t position, int partition) noexcept
    {
        return position - placeInFrame (position, partition);
    }

    /** The bins of the spectrum of a frame of `partition` samples, transformed zero-padded to twice its length. */
    static constexpr int binsOf (int partition) noexcept { return partition + 1; }

    /** The partition of a kernel for blocks of `blockSize` samples: a power of two, at least the shortest head. */
    static int partitionFor (int blockSize) noexcept;

    /** The plan for an IR of `irLength` taps that hears calls of about `callLength` samples. */
    static PartitionPlan make (int irLength, int callLength) noexcept;

    /** The head's partition for calls of `callLength` samples. */
    static int headPartitionFor (int callLength) noexcept;

    /** A partition that convolvers of any plan may use, and how many of its frames a stage or the head reads for an
        IR of up to `longestIR` taps, with as many more as a call of up to `longestSharedCall` samples holds: convolvers
        that hear one input one after the other find there the frames that those before them made in the same call.
    */
    struct Lane
    {
        int partition = 0, frames = 0;
    };

    static std::vector<Lane> lanesForAnyPlan (int longestIR);

    /** Multiples of this share of a turn (the golden ratio's) lie far apart however many are taken: the phases at
        which convolvers that play side by side, and the stages of each, take their steps.
    */
    static constexpr double goldenShare = 0.6180339887498949;

    /** The step phase (see IRConvolver::setStepPhase) of the convolver in seat `seat` of those that play side by side:
        a share of 0..1 that depends on nothing else, so that a session renders the same every time.
    */
    static double stepPhaseOf (int seat) noexcept;

    /** The longest call whose frames convolvers sharing them all find. */
    static constexpr int longestSharedCall = longestPeriod;

    /** The input spectra that a delay line keeps beyond one for each partition: a rebuild looks up to this many frames
        further back than processing does. A shared lane keeps as many more, so that a kernel in step with it finds
        there all that it keeps.
    */
    static constexpr int spareFrames = 3;

    std::span<const Stage> activeStages() const noexcept
    {
        return std::span (stages).first (static_cast<std::size_t> (stageCount));
    }

    bool operator== (const PartitionPlan&) const = default;

    int irLength = 0;
    int headPartition = shortestHead;
    int headEnd = 0; ///< The head holds the taps before this.
    int stageCount = 0;
    std::array<Stage, maxStages> stages {};
};
} // namespace dsp1d
