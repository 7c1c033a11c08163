#include "dsp/convolution/FFTNoiseShaping.h"

#include "dsp/math/Dispatch.h"
#include "platform/simd/ComplexProductsAvx512.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace dsp1d
{
namespace
{
constexpr unsigned multiplier = 16807;
constexpr int referenceFftSize = 4096;

template <typename T>
constexpr T levelAtReferenceSize = static_cast<T> (std::is_same_v<T, float> ? 7.4999997e-7 : 1.5e-9);

/** The seed as a signed number, scaled to -1..1. */
float toUnitRange (std::uint32_t seed) noexcept
{
    return static_cast<float> (static_cast<std::int32_t> (seed)) * 0x1p-31f;
}

double toUnitRange (std::uint64_t seed) noexcept
{
    // AVX2 cannot convert 64-bit integers. So each half is made the mantissa of a double whose last place has the right
    // weight, and the leading ones are subtracted. Only the final sum rounds, exactly as a conversion would.
    constexpr double highBase = 0x1p21, lowBase = 0x1p-11;
    constexpr std::uint64_t signBit = 0x8000'0000, lowHalf = 0xffff'ffff;

    const auto high = std::bit_cast<double> ((seed >> 32) ^ (std::bit_cast<std::uint64_t> (highBase) | signBit));
    const auto low = std::bit_cast<double> ((seed & lowHalf) | std::bit_cast<std::uint64_t> (lowBase));
    return (high - (highBase + 1.0 + lowBase)) + low;
}
} // namespace

template <typename T>
void RandFFTNoiseShaping<T>::resize (int fftSize)
{
    // The present generation was made, so the one after the silence goes on from its end, not from its start again.
    if (!isSilent && !powers.isEmpty())
    {
        seed *= stepPower (1);
        sign = -sign;
    }

    const int last = fftSize / 2;
    powers.resize (1, last + 1);
    rising.resize (1, last + 1);
    falling.resize (1, last + 1);
    isSilent = true;

    Seed power = 1;

    for (int j = 0; j <= last; ++j)
    {
        powers[0][j] = power *= multiplier;
        rising[0][j] = falling[0][last - j] = j == 0 ? 0 : std::sqrt (static_cast<T> (j) / static_cast<T> (last));
    }
}

template <typename T>
T RandFFTNoiseShaping<T>::noiseLevel() const noexcept
{
    const int last = powers.length() - 1;
    return static_cast<T> (2 * last) / referenceFftSize * levelAtReferenceSize<T>;
}

/** The factor that takes a generation's seed `generations` generations on. */
template <typename T>
typename RandFFTNoiseShaping<T>::Seed RandFFTNoiseShaping<T>::stepPower (int generations) const noexcept
{
    Seed result = 1;

    for (Seed base = powers[0][powers.length() - 1]; generations > 0; generations >>= 1, base *= base)
        if ((generations & 1) != 0)
            result *= base;

    return result;
}

template <typename T>
void RandFFTNoiseShaping<T>::skip (int partitions) noexcept
{
    if (partitions <= 0 || powers.isEmpty())
        return;

    // The first regeneration after a resize makes the generation of the seed as it stands.
    const int generations = isSilent ? partitions - 1 : partitions;
    isSilent = false;
    seed *= stepPower (generations);
    sign = generations % 2 == 0 ? sign : -sign;
}

template <typename T>
typename RandFFTNoiseShaping<T>::State RandFFTNoiseShaping<T>::state() const noexcept
{
    return { seed, sign, isSilent, powers.length(), CPUType::level() };
}

template <typename T>
void RandFFTNoiseShaping<T>::sumAhead (T* sums, int first, int count, int partitions) const noexcept
{
    const int generations = isSilent ? partitions - 1 : partitions;

    if (generations <= 0)
    {
        std::fill_n (sums, count, T {});
        return;
    }

    const T level = noiseLevel(), fixedLevel = generations % 2 == 0 ? T {} : level * sign;
    const Seed step = stepPower (1);

    if constexpr (std::is_same_v<T, double>)
        if (CPUType::level() == CPUType::avx512)
        {
            const platform::avx512::NoiseSum sum { seed,           step,  powers.data(), rising.data(),
                                                   falling.data(), level, fixedLevel,    generations };
            return platform::avx512::sumNoise (sums, sum, first, count);
        }

    // A generation at a time over a stretch of bins, so that the generations of many bins are made side by side.
    dispatch (
        [=, start = seed, power = powers.data() + first, up = rising.data() + first, down = falling.data() + first,
         constant = static_cast<T> (generations) * level]
        {
            constexpr int stretch = 64;

            for (int begin = 0; begin < count; begin += stretch)
            {
                const int n = std::min (stretch, count - begin);
                T r[stretch] {};
                Seed factor = start;

                for (int g = 0; g < generations; ++g, factor *= step)
#ifndef __clang__
#pragma GCC ivdep
#endif
                    for (int i = 0; i < n; ++i)
                        r[i] += toUnitRange (factor * power[begin + i]);

#ifndef __clang__
#pragma GCC ivdep
#endif
                for (int i = 0; i < n; ++i)
                    sums[begin + i] = (r[i] * level * (up[begin + i] + 1) + constant) + fixedLevel * down[begin + i];
            }
        });
}

template <typename T>
void RandFFTNoiseShaping<T>::apply (AudioBufferView<MyComplex<T>> bins) const noexcept
{
    // Made a stretch at a time, on the stack.
    constexpr int stretch = 64;
    T made[stretch];

    const int length = std::min (bins.length, powers.length());

    for (int start = 0; start < length; start += stretch)
    {
        const int count = std::min (stretch, length - start);
        sumAhead (made, start, count, 1);

        for (int row = 0; row < bins.rows; ++row)
            for (int i = 0; i < count; ++i)
                bins[row][start + i] += MyComplex<T> { made[i], made[i] };
    }
}

template class RandFFTNoiseShaping<float>;
template class RandFFTNoiseShaping<double>;
} // namespace dsp1d
