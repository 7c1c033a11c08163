#pragma once

#include "dsp/convolution/ConvolutionCall.h"
#include "dsp/convolution/ConvolutionCore.h"

namespace dsp1d
{
/** Convolution without latency, in uniform partitions, for calls of any length: the head of a non-uniformly
    partitioned convolution, or all of it for a short IR.

    Input is cut into frames as long as a partition, and the older frames' share is summed only once per frame. A call
    that finishes a frame transforms it; one that ends within it gets its exact output either the same way, from the
    frame as far as it is filled, or, where that costs less, from the older frames' share brought back to samples once
    a frame and the first partition summed with the frame's samples directly. The next frame's older sums are made
    ahead, a share of the bins at each call, and what is not heard is left out.

    Who may call what, and what allocates, is as for ConvolutionCore.
*/
template <typename T>
class HeadKernel : public ConvolutionCore<T>
{
public:
    HeadKernel() = default;

    /** `out` may be `in`; its rows beyond outputChannels() are zeroed. An input with another number of rows feeds
       its first to every channel. Without an IR the input passes through.
    */
    void process (AudioBufferView<T> out, AudioBufferView<const T> in) noexcept
    {
        process (out, in, ConvolutionCall<T> {});
    }

    /** As process(), for a call at `call.position`. The input's transforms are taken from `call.transforms` where
        they are there already, and left there for others, and the noise's sums from `call.noiseSums`; while in step
       with those others, the older spectra are read there too. The kernel keeps its own copies all the same, so a call
       without them, or one out of step, hears the same. Lengths that they have no room for are ignored.

        The output before `call.unheardUntil` is not heard, as before a fade in: a frame whose output and the overlap
        it leaves fall before it costs only the transform of its input once it is whole, and plays silence. From the
        first sample heard on, the output is exactly what it would have been. A later call may name a later end, as a
        wait that grows does, but not an earlier one.
    */
    void process (AudioBufferView<T> out, AudioBufferView<const T> in, const ConvolutionCall<T>& call) noexcept;

private:
    using Core = ConvolutionCore<T>;
    using typename Core::Bins;
    using typename Core::Into;

    // The direct sums make this many samples at a time.
    static constexpr int directTile = 16;

    PartitionPlan::Steps stepLayout() const noexcept override { return {}; }
    void planOwn (int partitions) override;
    void irRowsTransformed (int firstRow, int rowCount) noexcept override;
    void irCleared() noexcept override { firstPartition.clear(); }
    void irRowsReplaced() noexcept override;
    void outputEnabledAgain (int output) noexcept override { rebuild (output); }
    void resetOwn() noexcept override;

    void analyse (AudioBufferView<const T> in) noexcept;

    /** Whether the next `count` samples, which do not finish the frame, cost less with the first partition summed
        sample by sample than with the frame's transforms.
    */
    bool sumsNewestDirectly (int count) const noexcept;

    /** Plays `in` with the first partition summed directly, and the older frames' share in time. */
    void playNewestDirectly (AudioBufferView<T> out, AudioBufferView<const T> in) noexcept;

    /** Brings the older frames' share back to samples, with the noise that the first partition would add. */
    void synthesiseOlder() noexcept;
    void transformInputs (int filled) noexcept;
    /** Keeps the transform of an unheard frame; once it is whole, makes the older sums only for a next frame that
        is heard.
    */
    void keepUnheard (AudioBufferView<const T> in, bool nextFrameHeard) noexcept;

    /** Copies `in` into the frame from `fill` on, with zeros after it. */
    void writeFrame (AudioBufferView<const T> in) noexcept;

    void synthesise (AudioBufferView<T> out) noexcept;
    void finishFrame() noexcept;
    void sumAheadSoFar() noexcept;
    void sumAheadUpTo (int bins) noexcept;

    /** Ends the next frame's older sums and turns the delay line. */
    void finishOlderSums() noexcept;

    /** The older partitions after the first, which a frame sums ahead for the next. */
    int laterAheadPartitions() const noexcept { return std::max (this->partitionCount() - 2, 0); }
    void sumOlderPartitions() noexcept;

    /** Rebuilds an output enabled again from the delay line, so that it goes on as if it had never been off, with the
        IR it has now. The frames it rebuilds lack the noise.
    */
    void rebuild (int output) noexcept;

    int fill = 0;                    // Samples of the current frame so far.
    bool restOfFrameClear = false;   // Whether inputFrame is zero after `fill`, up to a frame.
    ABuffer<T> firstPartition;       // Of each IR row, for the direct sums, with directTile - 1 zeros on either side.
    bool olderInTime = false;        // Whether ifftOut holds the current frame's older share, from synthesiseOlder().
    typename Core::Spectra accAhead; // The next frame's older sums, over its first `aheadBins` bins so far.
    int aheadBins = 0;
};
} // namespace dsp1d
