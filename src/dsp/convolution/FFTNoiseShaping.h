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
*/
template <typename T>
class RandFFTNoiseShaping final : public FFTNoiseShapingBase<T>
{
public:
    void resize (int fftSize) override;
    void regenerate() noexcept override;
    void apply (AudioBufferView<MyComplex<T>> bins) const noexcept override
    {
        makeSkipped();
        bins.addFrom (noise);
    }

    /** The present noise, one bin for each of fftSize / 2 + 1. */
    const MyComplex<T>* bins() const noexcept
    {
        makeSkipped();
        return noise.data();
    }

    /** dst += a * b, then dst += the present noise, over all bins. The first call after a renewal also makes the next
        noise in the same pass, which costs less than a pass of its own.
    */
    void multiplyAccumulate (MyComplex<T>* dst, const MyComplex<T>* a, const MyComplex<T>* b) noexcept;

    /** As regenerate(), but takes the noise that multiplyAccumulate() has made on the way, if it has. */
    void renew() noexcept;

    /** As regenerate(), for sums that no output hears: the sequence goes on at once, and the noise is made only when it
        is next used.
    */
    void skip() noexcept;

private:
    // Unsigned, because the generator relies on wrapping round.
    using Seed = std::conditional_t<std::is_same_v<T, float>, std::uint32_t, std::uint64_t>;

    T noiseLevel() const noexcept;
    auto generator (Seed start, T generationSign) const noexcept;
    void generate (MyComplex<T>* bins, Seed start, T generationSign) const noexcept;
    void makeSkipped() const noexcept;
    void makeNextWhileAccumulatingWide (MyComplex<T>* dst, const MyComplex<T>* a, const MyComplex<T>* b) noexcept;
    void advance() noexcept;

    Seed seed = 1;
    ABuffer<Seed> powers; // Of the multiplier, from the first on: each bin's seed is one product away.
    ABuffer<T> rising, falling;
    ABuffer<MyComplex<T>> next;
    bool nextIsMade = false;
    T sign = 1;

    // The present noise is made late after skip(), from the seed and the sign it was skipped at.
    mutable ABuffer<MyComplex<T>> noise;
    mutable bool isSkipped = false;
    Seed skippedSeed = 1;
    T skippedSign = 1;
};
} // namespace dsp1d
