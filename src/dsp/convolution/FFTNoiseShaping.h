#pragma once

#include "dsp/buffers/ABuffer.h"

#include <cstdint>
#include <type_traits>

namespace dsp1d
{
/** A source of faint noise for a convolver to add to its spectra. One thread at a time; only resize() allocates. */
template <typename T>
class FFTNoiseShapingBase
{
public:
    virtual ~FFTNoiseShapingBase() = default;

    /** The noise is silent from here to the next regenerate(). */
    virtual void resize (int fftSize) = 0;

    virtual void regenerate() noexcept = 0;

    /** Adds the present noise to one row of bins. */
    virtual void apply (AudioBufferView<MyComplex<T>> bins) const noexcept = 0;
};

/** Noise with a random part that rises with frequency and a fixed part whose sign alternates between generations.

    Per bin it is about 7.5e-7 (float) or 1.5e-9 (double) times fftSize / 4096. The sequence is the same in every run.

    A convolver adds the present noise after each partition and then regenerates it. It may instead take the sum of
    what the next partitions would add in one pass (sumAhead()) and then move on past them (skip()): the same noise,
    with one rounding in place of many.
*/
template <typename T>
class RandFFTNoiseShaping final : public FFTNoiseShapingBase<T>
{
public:
    void resize (int fftSize) override;
    void regenerate() noexcept override { skip (1); }
    void apply (AudioBufferView<MyComplex<T>> bins) const noexcept override;

    /** sums[i] = the sum of what apply() would add to bin first + i, in each part, in `partitions` rounds of apply()
        and regenerate() from now on.
    */
    void sumAhead (T* sums, int first, int count, int partitions) const noexcept;

    /** Moves on as `partitions` calls of regenerate() would. */
    void skip (int partitions) noexcept;

    // Unsigned, because the generator relies on wrapping round.
    using Seed = std::conditional_t<std::is_same_v<T, float>, std::uint32_t, std::uint64_t>;

    /** All that sumAhead() reads besides its arguments: two noises in equal states make equal sums, to the bit. */
    struct State
    {
        Seed seed;
        T sign;
        bool isSilent;
        int bins;
        int cpuLevel; // Every level's build gives the same bits; a sum is taken from the same build all the same.

        bool operator== (const State&) const = default;
    };

    State state() const noexcept;

private:
    T noiseLevel() const noexcept;
    Seed stepPower (int generations) const noexcept;

    // The present noise is the generation made from `seed` with `sign`, or silence just after a resize.
    Seed seed = 1;
    T sign = 1;
    bool isSilent = true;

    ABuffer<Seed> powers; // Of the multiplier, from the first on: each bin's seed is one product away.
    ABuffer<T> rising, falling;
};
} // namespace dsp1d
