#pragma once

#include "dsp/buffers/ABuffer.h"
#include "dsp/convolution/FFTNoiseShaping.h"
#include "dsp/convolution/NoiseSumMemo.h"

#include <atomic>

namespace dsp1d
{
/** The faint noise that a convolution kernel adds with every partition it sums, while it is on.

    Why: the tail of a response dies away towards zero, and so does the output when the input stops. Sums that sink
    below the smallest normal number turn denormal, and on a thread that has not set the processor to flush them to
    zero each operation on one costs many times a normal one, in the kernel and in every filter downstream, just when
    a player stops and expects nothing to change. A noise far below hearing, rising with frequency where the ear is
    least sensitive, keeps every sum normal. It moves on by one generation for each partition summed, heard or not, so
    that the same input always gives the same bits, and an output switched back on hears what it would have heard had
    it never been off.

    The kernel's thread only, except setOn(). Only resize() allocates.
*/
template <typename T>
class ConvolutionNoise
{
public:
    /** For spectra of a transform of `fftSize` samples. The noise is silent until it first moves on. */
    void resize (int fftSize);

    /** Any thread. */
    void setOn (bool on) noexcept { enabled.store (on, std::memory_order_relaxed); }
    bool isOn() const noexcept { return enabled.load (std::memory_order_relaxed); }

    /** The sum of what the next `partitions` partitions would add to `count` bins from `first`, in each part, which
        does not move on. Taken from the kernels that share it if they made it already. Valid until the next call.
    */
    const T* sumAhead (int first, int count, int partitions) noexcept;

    /** Moves on past `partitions` partitions. */
    void skip (int partitions) noexcept { noise.skip (partitions); }

    /** As skip(), if it is on. */
    void skipIfOn (int partitions) noexcept
    {
        if (isOn())
            skip (partitions);
    }

    /** Partitions that a frame in steps sums over shares of the bins, one share a step, take the noise at every share
        or at none, as it was at the first: switched on or off in the middle, it would reach only some of their bins,
        and the generations it moves on by would no longer match what their sums hold. It moves on past them once, after
        the last share, and only if they had it.

        Whether share `index` (of 0 ... shares - 1) sums with the noise. Asked for every share, in order.
    */
    bool share (int index) noexcept
    {
        if (index == 0)
            sharesOn = isOn();

        return sharesOn;
    }

    /** After share `index` of `shares`, in which `partitions` partitions were heard. */
    void afterShare (int index, int shares, int partitions) noexcept
    {
        if (index == shares - 1 && sharesOn)
            skip (partitions);
    }

    /** For a share passed over: the noise moves on as if it had been summed. */
    void passShare (int index, int shares, int partitions) noexcept
    {
        share (index);
        afterShare (index, shares, partitions);
    }

    /** For as long as it lives, sums are looked up in `memo`, which may be null. */
    class Sharing
    {
    public:
        Sharing (ConvolutionNoise& noise, NoiseSumMemo<T>* memo) noexcept : shared (noise.shared) { shared = memo; }
        ~Sharing() { shared = nullptr; }
        Sharing (const Sharing&) = delete;
        Sharing& operator= (const Sharing&) = delete;

    private:
        NoiseSumMemo<T>*& shared;
    };

private:
    RandFFTNoiseShaping<T> noise;
    ABuffer<T> sums;                   // One value a bin, for both parts.
    NoiseSumMemo<T>* shared = nullptr; // Only during a call that shares its noise sums.
    bool sharesOn = false;
    std::atomic<bool> enabled { true };
};
} // namespace dsp1d
