/*
 * Makes test signals as vectors of doubles and measures them by direct sums and comparisons. The
 * generators size a zero-filled vector and fill it in place. peak relies on maxDifference, and
 * that on allFinite, so a NaN in a signal reaches the caller as infinity.
 */
#include "support/Signals.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <random>

namespace test
{
namespace
{
constexpr double twoPi = 2.0 * std::numbers::pi;
}

Signal noise (int length, unsigned seed, double amplitude)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<double> distribution (-amplitude, amplitude);
    Signal signal ((size_t) length);
    std::ranges::generate (signal, [&] { return distribution (generator); });
    return signal;
}

Signal decayingNoise (int length, unsigned seed)
{
    auto signal = noise (length, seed);
    // The exponent runs from 0 towards 1: the gain starts at 1, is about 0.032 halfway, and ends
    // just above 0.001, which is -60 dB.
    for (size_t n = 0; n < signal.size(); ++n)
        signal[n] *= std::pow (0.001, (double) n / length);
    return signal;
}

Signal sine (int length, double frequency, double sampleRate, double amplitude)
{
    Signal signal ((size_t) length);
    for (size_t n = 0; n < signal.size(); ++n)
        signal[n] = amplitude * std::sin (twoPi * frequency * (double) n / sampleRate);
    return signal;
}

Signal impulse (int length, int position)
{
    Signal signal ((size_t) length);
    // Throws std::out_of_range for a position outside the signal; a negative one becomes huge in
    // the cast.
    signal.at ((size_t) position) = 1.0;
    return signal;
}

Signal convolve (std::span<const double> a, std::span<const double> b)
{
    // Lengths 3 and 4 give 6 samples, the last of them a[2] * b[3].
    Signal result (a.size() + b.size() - 1);
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j)
            result[i + j] += a[i] * b[j];
    return result;
}

std::complex<double> responseAt (std::span<const double> signal, double frequency, double sampleRate)
{
    std::complex<double> sum;
    for (size_t n = 0; n < signal.size(); ++n)
        sum += signal[n] * std::polar (1.0, -twoPi * frequency * (double) n / sampleRate);
    return sum;
}

double peak (std::span<const double> signal)
{
    // The difference from silence of the same length is the largest magnitude.
    return maxDifference (signal, Signal (signal.size()));
}

double rms (std::span<const double> signal)
{
    return std::sqrt (std::inner_product (signal.begin(), signal.end(), signal.begin(), 0.0) / (double) signal.size());
}

double toDb (double gain)
{
    return 20.0 * std::log10 (gain);
}

double maxDifference (std::span<const double> a, std::span<const double> b)
{
    // Checked first because std::max would keep the old value when compared with a NaN, and so
    // hide it.
    if (!allFinite (a) || !allFinite (b))
        return INFINITY;

    auto largest = 0.0;
    for (size_t n = 0; n < std::min (a.size(), b.size()); ++n)
        largest = std::max (largest, std::abs (a[n] - b[n]));
    return largest;
}

bool allFinite (std::span<const double> signal)
{
    return std::ranges::all_of (signal, [] (double sample) { return std::isfinite (sample); });
}
} // namespace test
