#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace dsp1d
{
template <typename T>
class SharedFrameTransforms;

/** Where a call of a convolution stands in a count of samples, which of its output is heard, as positions in that
    count, and what it shares with the other convolutions that hear the same input in the same call.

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

    /** The input's transforms, shared with other convolvers that hear the same input in the same frames, or null.
        Those who share them also keep one StepLedger, by which their later stages put off the steps that a block has
        no room for once the others have filled it.
    */
    SharedFrameTransforms<T>* shared = nullptr;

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
