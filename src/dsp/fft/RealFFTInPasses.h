#pragma once

#include "dsp/buffers/ABuffer.h"
#include "dsp/fft/RealFFT.h"

#include <algorithm>
#include <bit>
#include <memory>

namespace dsp1d
{
/** A real transform of N points, both ways, with the bins split into their real and their imaginary parts, that can
    be taken in passes of about even cost, so that a thread with a deadline at every short block can spread a long
    transform over several of them.

    Decimation in time: the N points are S interleaved sequences of N / S points (every S-th sample), each transformed
    on its own, and the S spectra are joined in log2 S levels of radix-2 butterflies, N / 2 of them a level, each
    level in two passes. Forward, each of the first S passes transforms one sequence and the others join them; back,
    the first passes part the spectrum into the sequences' and each of the last S transforms one back into its place.
    The result is the whole transform's to rounding. With S = 1 there is one pass, the whole transform.

    Between the passes of one transform its input must stay as it is, and no other transform may begin. One thread at
    a time; only init() allocates.
*/
template <typename T>
class RealFFTInPasses
{
public:
    /** For N = `size`, a power of two, in passes of transforms of at most `longestPass` points (also a power of two).
        Throws std::runtime_error or std::bad_alloc, and stays as it was, if the transforms cannot be set up.
    */
    void init (int size, int longestPass);

    int size() const noexcept { return n; }
    int numBins() const noexcept { return n / 2 + 1; }
    int passes() const noexcept { return passesOf (sequences); }

    /** The passes of a transform that init (`size`, `longestPass`) sets up, known before it is. */
    static constexpr int passesFor (int size, int longestPass) noexcept
    {
        return passesOf (sequencesFor (size, longestPass));
    }

    /** Pass `pass` of the transform of `samples`, N of them, into `re` and `im`, numBins() each, which hold the
        spectrum after the last pass.
    */
    void forwardPass (int pass, T* re, T* im, const T* samples) noexcept;

    /** Pass `pass` of the transform of the spectrum back, divided by N, into `samples`, which hold it after the last
        pass. The spectrum is read only in the passes before the last S.
    */
    void inversePass (int pass, T* samples, const T* re, const T* im) noexcept;

    /** All passes at once. */
    void forward (T* re, T* im, const T* samples) noexcept;
    void inverse (T* samples, const T* re, const T* im) noexcept;

    /** The interleaved sequences of those passes. */
    static constexpr int sequencesFor (int size, int longestPass) noexcept
    {
        return std::max (size / std::max (longestPass, 1), 1);
    }

private:
    static constexpr int passesPerLevel = 2;

    /** Each sequence's transform, then the levels that join them. */
    static constexpr int passesOf (int sequenceCount) noexcept
    {
        return sequenceCount == 1 ? 1 : sequenceCount + joinPassesOf (sequenceCount);
    }

    static constexpr int joinPassesOf (int sequenceCount) noexcept
    {
        return passesPerLevel * std::countr_zero (static_cast<unsigned> (sequenceCount));
    }

    int levelCount() const noexcept;
    /** Where the level of `count` sequences starts in `cosines` and `sines`. */
    int twiddlesOf (int count) const noexcept;
    int joinPasses() const noexcept { return joinPassesOf (sequences); }

    /** One share of a level of the butterflies, in which `count` sequences become count / 2 or back. */
    void join (int count, int share, T* re, T* im) noexcept;
    void part (int count, int share, const T* re, const T* im) noexcept;

    /** Where the spectra are when there are `count` sequences: 1 in the caller's, the others in `levels`. */
    ABuffer<T>& levelOf (int count) noexcept
    {
        return levels[(levelCount() - std::countr_zero (static_cast<unsigned> (count))) % 2];
    }

    /** The bins of spectrum `index` of those of sequences of `points` points in `spectra`. */
    T* reOf (ABuffer<T>& spectra, int index, int points) noexcept { return spectra[0] + index * 2 * (points / 2 + 1); }
    T* imOf (ABuffer<T>& spectra, int index, int points) noexcept
    {
        return reOf (spectra, index, points) + points / 2 + 1;
    }

    int n = 0, sequences = 1;
    // The whole transform when it is not cut, or that of one sequence.
    std::unique_ptr<details::PowerOfTwoRealFFT<T>> engine = std::make_unique<details::PowerOfTwoRealFFT<T>>();
    ABuffer<T> cosines, sines; // Of 2 pi k / N, those of each level in turn.
    ABuffer<T> levels[2];      // The spectra of the sequences at one level of joining and at the next, in turn.
    ABuffer<T> sequence;       // One sequence's samples.
};
} // namespace dsp1d
