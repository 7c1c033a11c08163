#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace dsp1d
{
class StepLedger;
template <typename T>
class SharedFrameTransforms;
template <typename T>
class NoiseSumMemo;

/** Where a call of a convolution stands in a count of samples, which of its output is heard, as positions in that
    count, and what it shares with the other convolutions that hear the same input on the same thread in the same
    call: their input's transforms, their step ledger and their noise sums, each or none.

    Convolvers that share their input's transforms follow one count alike. After a reset, the position of the first
    call places the frames, so that those reset at different times still begin their frames together; each later call
    follows on from the one before.
*/
template <typename T>
struct ConvolutionCall
{
    static constexpr std::int64_t forever = std::numeric_limits<std::int64_t>::max();
    static constexpr std::int64_t never = std::numeric_limits<std::int64_t>::min();

    /** Of the call's first sample. */
    std::int64_t position = 0;

    /** The output is heard only before this, as when a fade out ends there: the later stages leave out the work whose
        results would come after. Samples from there on are undefined but finite.
    */
    std::int64_t heardUntil = forever;

    /** The output is not heard before this, as before a fade in: every stage leaves out the work whose results would
        play only before it, and keeps its input's transforms, which it can share. Those samples are undefined but
        finite, and the ones after exactly what they would have been.
    */
    std::int64_t unheardUntil = never;

    /** The samples before this come in blocks that carry other work, as a fade does: the later stages take only the
        steps that cannot wait, and make up for them afterwards at up to twice their pace. The output is the same. A
        new value starts a new busy stretch.

        The third of the four ways of spreading the work (see IRConvolver::setStepPhase): while a slot's new engine
        fades in, the one it replaces plays its own steps beside it, and the StepLedger, which shares out the steps of
        both, lets each block carry the steps of two. Measured on eight slots of 65,536-tap stereo responses in blocks
        of 64 at 48 kHz, switched all at once by a state every 100 blocks, medians of six runs: the slowest block takes
        0.37 of the block's duration with busy stretches, and 0.44 without, over the limit of 0.5 in two runs of six.
    */
    std::int64_t busyUntil = never;

    /** The input's transforms, shared with other convolvers that hear the same input in the same frames, or null. */
    SharedFrameTransforms<T>* transforms = nullptr;

    /** The ledger of the work that the convolvers playing side by side do in a block, by which their later stages put
        off the steps that the block has no room for once the others have filled it (see StepLedger), or null.
    */
    StepLedger* ledger = nullptr;

    /** The noise sums that the kernels of convolvers playing side by side have made lately, to take instead of making
        them again, or null.
    */
    NoiseSumMemo<T>* noiseSums = nullptr;

    /** The same call from `newPosition` on. */
    ConvolutionCall from (std::int64_t newPosition) const noexcept
    {
        auto later = *this;
        later.position = newPosition;
        return later;
    }

    /** From `from` to `until`, as a count that the stages and the kernels hold: 0 if `until` has passed, and far
        longer than any of their frames if it is far off.
    */
    static int samplesBetween (std::int64_t from, std::int64_t until) noexcept
    {
        constexpr std::int64_t farOff = 1 << 30;
        return until <= from ? 0 : static_cast<int> (std::min (until - from, farOff));
    }
};
} // namespace dsp1d
