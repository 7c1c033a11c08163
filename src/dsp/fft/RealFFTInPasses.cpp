#include "dsp/fft/RealFFTInPasses.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dsp1d
{
template <typename T>
void RealFFTInPasses<T>::init (int size, int longestPass)
{
    const int count = std::max (size / std::max (longestPass, 1), 1);
    auto newEngine = std::make_unique<details::PowerOfTwoRealFFT<T>>();
    ABuffer<T> newCosines, newSines, newLevels[2], newSequence;
    newEngine->prepare (size / count);

    if (count > 1)
    {
        const int points = size / count;
        newCosines.resize (1, size / 2 + 1);
        newSines.resize (1, size / 2 + 1);

        for (int k = 0; k <= size / 2; ++k)
        {
            const double angle = 2.0 * std::numbers::pi * k / size;
            newCosines[0][k] = static_cast<T> (std::cos (angle));
            newSines[0][k] = static_cast<T> (std::sin (angle));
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
    const int points = n / count, half = points / 2, stride = count / 2;
    const int first = share * (points + 1) / passesPerLevel, end = (share + 1) * (points + 1) / passesPerLevel;
    auto& from = levelOf (count);
    auto& to = levelOf (count / 2);

    for (int r = 0; r < count / 2; ++r)
    {
        const T* const ar = reOf (from, r, points);
        const T* const ai = imOf (from, r, points);
        const T* const br = reOf (from, r + count / 2, points);
        const T* const bi = imOf (from, r + count / 2, points);
        T* const fr = count == 2 ? re : reOf (to, r, 2 * points);
        T* const fi = count == 2 ? im : imOf (to, r, 2 * points);

        for (int k = first; k < end; ++k)
        {
            const int j = k <= half ? k : points - k;
            const T sign = k <= half ? T { 1 } : T { -1 };
            const T c = cosines[0][k * stride], s = sines[0][k * stride];
            const T bRe = br[j], bIm = sign * bi[j];
            fr[k] = ar[j] + (c * bRe + s * bIm);
            fi[k] = sign * ai[j] + (c * bIm - s * bRe);
        }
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
    const int points = n / count, half = points / 2, stride = count / 2;
    const int first = share * (half + 1) / passesPerLevel, end = (share + 1) * (half + 1) / passesPerLevel;
    auto& from = levelOf (count / 2);
    auto& to = levelOf (count);

    for (int r = 0; r < count / 2; ++r)
    {
        const T* const fr = count == 2 ? re : reOf (from, r, 2 * points);
        const T* const fi = count == 2 ? im : imOf (from, r, 2 * points);
        T* const ar = reOf (to, r, points);
        T* const ai = imOf (to, r, points);
        T* const br = reOf (to, r + count / 2, points);
        T* const bi = imOf (to, r + count / 2, points);

        for (int k = first; k < end; ++k)
        {
            const T c = cosines[0][k * stride], s = sines[0][k * stride];
            const T dRe = fr[k] - fr[points - k], dIm = fi[k] + fi[points - k];
            ar[k] = (fr[k] + fr[points - k]) / 2;
            ai[k] = (fi[k] - fi[points - k]) / 2;
            br[k] = (dRe * c - dIm * s) / 2;
            bi[k] = (dRe * s + dIm * c) / 2;
        }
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
