#include "dsp/fft/RealFFTInPasses.h"

#include "dsp/math/Dispatch.h"
#include "platform/math/Trigonometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <type_traits>

// The vectors below never cross a call that is not inlined into one CPU level's build, so their calling convention
// does not matter.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace dsp1d
{
namespace
{
// The butterflies take a vector of bins at a time, with the same operations in the same order as one bin at a time, so
// every build and every tail gives the same bits. Each CPU level's build splits the vectors into its own registers.
template <typename T>
struct Vectors;

template <>
struct Vectors<double>
{
    typedef double Type __attribute__ ((vector_size (32)));

    static Type reversed (Type v) noexcept { return __builtin_shufflevector (v, v, 3, 2, 1, 0); }
};

template <>
struct Vectors<float>
{
    typedef float Type __attribute__ ((vector_size (32)));

    static Type reversed (Type v) noexcept { return __builtin_shufflevector (v, v, 7, 6, 5, 4, 3, 2, 1, 0); }
};

template <typename T>
using Vector = typename Vectors<T>::Type;

template <typename T>
constexpr int lanes = static_cast<int> (sizeof (Vector<T>) / sizeof (T));

/** The values from p[0] on, one or a vector of them. */
template <typename X, typename T>
X ahead (const T* p) noexcept
{
    X x;
    std::memcpy (&x, p, sizeof x);
    return x;
}

/** The values from p[0] back: p[0], p[-1] ... */
template <typename X, typename T>
X backFrom (const T* p) noexcept
{
    if constexpr (std::is_same_v<X, T>)
        return *p;
    else
        return Vectors<T>::reversed (ahead<X> (p - (lanes<T> - 1)));
}

template <typename X, typename T>
void put (T* p, X x) noexcept
{
    std::memcpy (p, &x, sizeof x);
}

/** step (k, X {}) for k = first ... end - 1, with X a vector of bins from k on, or one bin for the rest. */
template <typename T, typename Step>
void sweep (int first, int end, Step step) noexcept
{
    int k = first;

    for (; k + lanes<T> <= end; k += lanes<T>)
        step (k, Vector<T> {});

    for (; k < end; ++k)
        step (k, T {});
}
} // namespace

template <typename T>
void RealFFTInPasses<T>::init (int size, int longestPass)
{
    const int count = sequencesFor (size, longestPass);
    auto newEngine = std::make_unique<details::PowerOfTwoRealFFT<T>>();
    ABuffer<T> newCosines, newSines, newLevels[2], newSequence;
    newEngine->prepare (size / count);

    if (count > 1)
    {
        const int points = size / count;
        // The level that joins c sequences reads W^(k c / 2) for k = 0 ... N / c, kept after the levels before it so
        // that its butterflies read them one after another.
        int twiddles = 0;

        for (int c = 2; c <= count; c *= 2)
            twiddles += size / c + 1;

        newCosines.resize (1, twiddles);
        newSines.resize (1, twiddles);

        for (int c = 2, at = 0; c <= count; at += size / c + 1, c *= 2)
            for (int k = 0; k <= size / c; ++k)
            {
                const double angle = 2.0 * std::numbers::pi * (k * (c / 2)) / size;
                newCosines[0][at + k] = static_cast<T> (platform::cosine (angle));
                newSines[0][at + k] = static_cast<T> (platform::sine (angle));
            }

        // At any level, s spectra of N / s points take N + 2 s values.
        for (auto& level : newLevels)
            level.resize (1, size + 2 * count);

        newSequence.resize (1, points);
    }

    engine = std::move (newEngine);
    cosines = std::move (newCosines);
    sines = std::move (newSines);
    levels[0] = std::move (newLevels[0]);
    levels[1] = std::move (newLevels[1]);
    sequence = std::move (newSequence);
    n = size;
    sequences = count;
}

template <typename T>
int RealFFTInPasses<T>::levelCount() const noexcept
{
    return std::countr_zero (static_cast<unsigned> (sequences));
}

template <typename T>
int RealFFTInPasses<T>::twiddlesOf (int count) const noexcept
{
    int at = 0;

    for (int c = 2; c < count; c *= 2)
        at += n / c + 1;

    return at;
}

template <typename T>
void RealFFTInPasses<T>::forwardPass (int pass, T* re, T* im, const T* samples) noexcept
{
    if (sequences == 1)
        return engine->forwardSplit (re, im, samples);

    if (pass >= sequences)
    {
        // From the sequences' spectra up, a level at a time.
        const int joining = pass - sequences;
        return join (sequences >> (joining / passesPerLevel), joining % passesPerLevel, re, im);
    }

    const int points = n / sequences;

    for (int i = 0; i < points; ++i)
        sequence[0][i] = samples[i * sequences + pass];

    engine->forwardSplit (reOf (levelOf (sequences), pass, points), imOf (levelOf (sequences), pass, points),
                          sequence[0]);
}

// Each pair of sequences that interleave into one of twice the points joins as F[k] = A[k] + W^k B[k], with
// W = exp (-2 pi i / 2 points), and A[k], B[k] taken conjugate beyond their own bins. A share is a range of k.
template <typename T>
void RealFFTInPasses<T>::join (int count, int share, T* re, T* im) noexcept
{
    const int points = n / count, half = points / 2;
    const int first = share * (points + 1) / passesPerLevel, end = (share + 1) * (points + 1) / passesPerLevel;
    auto& from = levelOf (count);
    auto& to = levelOf (count / 2);

    const T* const cs = cosines[0] + twiddlesOf (count);
    const T* const sn = sines[0] + twiddlesOf (count);
    const int lowEnd = std::min (end, half + 1), highFirst = std::max (first, half + 1);

    for (int r = 0; r < count / 2; ++r)
    {
        const T* const ar = reOf (from, r, points);
        const T* const ai = imOf (from, r, points);
        const T* const br = reOf (from, r + count / 2, points);
        const T* const bi = imOf (from, r + count / 2, points);
        T* const fr = count == 2 ? re : reOf (to, r, 2 * points);
        T* const fi = count == 2 ? im : imOf (to, r, 2 * points);

        dispatch (
            [=]
            {
                // Up to the middle bin the halves' own bins; beyond it their conjugates, read backwards.
                sweep<T> (first, lowEnd,
                          [=] (int k, auto one)
                          {
                              using X = decltype (one);
                              const X c = ahead<X> (cs + k), s = ahead<X> (sn + k);
                              const X bRe = ahead<X> (br + k), bIm = ahead<X> (bi + k);
                              put (fr + k, ahead<X> (ar + k) + (c * bRe + s * bIm));
                              put (fi + k, ahead<X> (ai + k) + (c * bIm - s * bRe));
                          });

                sweep<T> (highFirst, end,
                          [=] (int k, auto one)
                          {
                              using X = decltype (one);
                              const int j = points - k;
                              const X c = ahead<X> (cs + k), s = ahead<X> (sn + k);
                              const X bRe = backFrom<X> (br + j), bIm = -backFrom<X> (bi + j);
                              put (fr + k, backFrom<X> (ar + j) + (c * bRe + s * bIm));
                              put (fi + k, -backFrom<X> (ai + j) + (c * bIm - s * bRe));
                          });
            });
    }
}

template <typename T>
void RealFFTInPasses<T>::inversePass (int pass, T* samples, const T* re, const T* im) noexcept
{
    if (sequences == 1)
        return engine->inverseSplit (samples, re, im);

    // From the whole spectrum down, a level at a time.
    if (pass < joinPasses())
        return part (2 << (pass / passesPerLevel), pass % passesPerLevel, re, im);

    const int points = n / sequences, r = pass - joinPasses();

    if (r >= sequences)
        return;

    engine->inverseSplit (sequence[0], reOf (levelOf (sequences), r, points), imOf (levelOf (sequences), r, points));

    for (int i = 0; i < points; ++i)
        samples[i * sequences + r] = sequence[0][i];
}

// The joins undone, into `count` sequences of `points` points: A[k] = (F[k] + conj F[points - k]) / 2 and
// B[k] = (F[k] - conj F[points - k]) W^-k / 2.
template <typename T>
void RealFFTInPasses<T>::part (int count, int share, const T* re, const T* im) noexcept
{
    const int points = n / count, half = points / 2;
    const int first = share * (half + 1) / passesPerLevel, end = (share + 1) * (half + 1) / passesPerLevel;
    auto& from = levelOf (count / 2);
    auto& to = levelOf (count);

    const T* const cs = cosines[0] + twiddlesOf (count);
    const T* const sn = sines[0] + twiddlesOf (count);

    for (int r = 0; r < count / 2; ++r)
    {
        const T* const fr = count == 2 ? re : reOf (from, r, 2 * points);
        const T* const fi = count == 2 ? im : imOf (from, r, 2 * points);
        T* const ar = reOf (to, r, points);
        T* const ai = imOf (to, r, points);
        T* const br = reOf (to, r + count / 2, points);
        T* const bi = imOf (to, r + count / 2, points);

        dispatch (
            [=]
            {
                sweep<T> (first, end,
                          [=] (int k, auto one)
                          {
                              using X = decltype (one);
                              const X c = ahead<X> (cs + k), s = ahead<X> (sn + k);
                              const X fRe = ahead<X> (fr + k), fIm = ahead<X> (fi + k);
                              const X gRe = backFrom<X> (fr + points - k), gIm = backFrom<X> (fi + points - k);
                              const X dRe = fRe - gRe, dIm = fIm + gIm;
                              put (ar + k, (fRe + gRe) / T { 2 });
                              put (ai + k, (fIm - gIm) / T { 2 });
                              put (br + k, (dRe * c - dIm * s) / T { 2 });
                              put (bi + k, (dRe * s + dIm * c) / T { 2 });
                          });
            });
    }
}

template <typename T>
void RealFFTInPasses<T>::forward (T* re, T* im, const T* samples) noexcept
{
    for (int pass = 0; pass < passes(); ++pass)
        forwardPass (pass, re, im, samples);
}

template <typename T>
void RealFFTInPasses<T>::inverse (T* samples, const T* re, const T* im) noexcept
{
    for (int pass = 0; pass < passes(); ++pass)
        inversePass (pass, samples, re, im);
}

template class RealFFTInPasses<float>;
template class RealFFTInPasses<double>;
} // namespace dsp1d
