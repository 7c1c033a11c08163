#pragma once

#include "dsp/buffers/ABuffer.h"
#include "dsp/convolution/ConvolutionCall.h"
#include "dsp/convolution/FIRChannelMapping.h"
#include "dsp/convolution/HeadKernel.h"
#include "dsp/convolution/LateStage.h"
#include "dsp/convolution/PartitionPlan.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

namespace dsp1d
{
/** Convolution without latency for IRs of any length, in float or double, at a cost per sample that follows the
    length of each call and not the block size a host announces.

    The IR is cut as a PartitionPlan says: a head, the first taps, in partitions that follow the calls, and later
    stages of growing partitions. The head transforms its partly filled frame at every call. Each later stage starts
    two of its partitions into the IR, so what it computes from one period of input is not due until the period after
    the next: its work for a period is cut into steps and spread over the following period, and no block carries a
    whole transform of it alone.

    The owner serialises all calls except setNoiseShaping(). Those that are not noexcept allocate and interrupt the
    sound.
*/
template <typename T>
class IRConvolver
{
public:
    /** See PartitionPlan. */
    static constexpr int longestShortLayout = PartitionPlan::longestShortLayout;
    static constexpr int longestPeriod = PartitionPlan::longestPeriod;

    IRConvolver();

    /** A parallel mapping applies until another is set. */
    void setChannelMapping (const FIRChannelMapping::Ptr& mapping);

    /** The input channels. process() takes calls of any length at any time, so there is no block size to set. */
    void setInputs (int channels);

    /** The calls of about `callLength` samples that the plan is to fit; see PartitionPlan. Whatever their length, the
        output is the same. Takes effect from the next IR or IR size. PartitionPlan::defaultCalls until then.
    */
    void setPlannedCalls (int callLength) noexcept { plannedCalls = callLength; }

    const PartitionPlan& partitionPlan() const noexcept { return plan; }

    /** The bytes of IR spectra that its stages read, on average, for each sample played. */
    std::int64_t spectraReadPerSample() const noexcept;

    /** The bytes of IR spectra that other convolvers playing on the same thread read for each sample, as a slot group
        counts them. A stage whose spectra, with those of all the others, stream more than `nearCacheBytes` between
        two reads of the same one finds them gone from the nearer caches, and reads them in the way that suits that.
        The output is the same either way. Takes effect from the next IR or IR size; 0 until then.
    */
    void setSpectraReadBeside (std::int64_t bytesPerSample) noexcept { spectraBeside = bytesPerSample; }

    /** The part of a core's own caches that its spectra may fill and still be there a frame later. */
    static constexpr std::int64_t nearCacheBytes = std::int64_t { 512 } << 10;

    void setImpulse (AudioBufferView<const float> impulse) { loadImpulse (impulse); }
    void setImpulse (AudioBufferView<const double> impulse) { loadImpulse (impulse); }

    /** Makes room for setIRRows(); -1 keeps a dimension. */
    void setIRSize (int channels, int length);

    /** Replaces some IR channels and keeps the history. For a clean change, disable their outputs meanwhile. */
    void setIRRows (int firstRow, AudioBufferView<const T> samples) noexcept;

    /** An output that is enabled again sounds as if it had been running with its present IR all along. */
    void setOutputEnabled (int output, bool enabled) noexcept;

    void setNoiseShaping (bool on) noexcept;

    /** Where in their periods the later stages take their steps, as a share (0..1) of the room a period leaves: the
        first of the four ways in which the work of many convolvers is spread over the blocks, beside the StepLedger,
        the busy stretches of a fade (ConvolutionCall::busyUntil) and a slot group's fade turns, none of which changes
        a sample.

        Convolvers that hear one input begin their frames together, so that they can share the frames' transforms;
        without phases, every stage of every one of them would hand its frame over at the same sample and take its
        forward transforms in the same blocks, once a period. With shares far apart (PartitionPlan::stepPhaseOf) they
        take their heavy steps in different blocks. Measured on eight slots of 65,536-tap stereo responses at 192 kHz
        in blocks of 32, medians of runs: with the phases, the slowest place in the longest period costs 1.5 times the
        median block, and the slowest block in a thousand 0.60 of the block's duration; without, 2.7 times and 0.80,
        which a host's load on the same core would take past the deadline. Takes effect from the next reset or new
        IR.
    */
    void setStepPhase (double share) noexcept;

    /** The steps that the later stages have taken since construction, counted the same on any machine; see
        StageStepCounts.
    */
    using StepCounts = StageStepCounts;

    StepCounts stepsTaken() const noexcept;

    /** The forward and inverse transforms of input and output that all stages have made since construction, counted
        the same on any machine; those taken from shared ones do not count.
    */
    long long transformsMade() const noexcept;

    bool isReady() const noexcept;
    int irLength() const noexcept;
    int outputChannels() const noexcept { return head.outputChannels(); }

    /** See ConvolutionCall. */
    using Call = ConvolutionCall<T>;

    /** `out` may be `in`. Without an IR the input passes through. Each call follows on from the last, in a count that
        starts at 0 with each reset, and its output is heard whole.
    */
    void process (AudioBufferView<T> out, AudioBufferView<const T> in) noexcept { process (out, in, nextCall()); }

    /** As process(), at the position and with the windows that `call` gives, sharing what it shares. */
    void process (AudioBufferView<T> out, AudioBufferView<const T> in, const Call& call) noexcept;

    /** The call that follows on from the last, heard whole and sharing nothing: at 0 after a reset. */
    Call nextCall() const noexcept { return { .position = nextPosition.value_or (0) }; }

    /** Sizes the transforms and the noise sums that the heads and the later stages of convolvers with `channels`
        inputs can share, in any plan.
    */
    static void prepareShared (SharedFrameTransforms<T>& transforms, NoiseSumMemo<T>& noiseSums, int channels);

    /** Forgets the input so far. The next call's position places the frames. */
    void reset() noexcept;

private:
    template <typename Source>
    void loadImpulse (AudioBufferView<const Source> impulse)
    {
        if constexpr (std::is_same_v<Source, T>)
            loadSameImpulse (impulse);
        else
        {
            ABuffer<T> converted (impulse.rows, impulse.length);
            converted.view().convertFrom (impulse);
            loadSameImpulse (converted);
        }
    }

    void loadSameImpulse (AudioBufferView<const T> impulse);
    static AudioBufferView<const T> tapsOf (AudioBufferView<const T> impulse, int first, int end) noexcept;
    void usePlanFor (int length);
    void restartStages();
    void chooseSpectraReach() noexcept;
    void placeFramesAt (std::int64_t position) noexcept;
    /** Tells the ledger what the head's call of `length` samples at `position` costs, and its even share. */
    void countHeadCall (StepLedger& ledger, std::int64_t position, int length) const noexcept;
    void processChunk (AudioBufferView<T> out, AudioBufferView<const T> in, std::int64_t position,
                       const Call& call) noexcept;

    HeadKernel<T> head;
    ABuffer<T> silence; // Through the head, up to where a reset puts it in its frame.
    std::array<LateStage<T>, PartitionPlan::maxStages> stages;
    PartitionPlan plan;
    int plannedCalls = PartitionPlan::defaultCalls;
    std::int64_t spectraBeside = 0;
    int activeStages = 0; // Those with taps, which come first.
    // Where the next call begins, in the count that starts with each reset; none before the first, whose position
    // places the frames.
    std::optional<std::int64_t> nextPosition;
};
} // namespace dsp1d
