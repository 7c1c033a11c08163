#include "dsp/convolution/FFTNoiseShaping.h"

#include "dsp/math/Dispatch.h"
#include "dsp/math/VectorKernels.h"
#include "platform/simd/ComplexProductsAvx512.h"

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
    const int last = fftSize / 2;
    powers.resize (1, last + 1);
    rising.resize (1, last + 1);
    falling.resize (1, last + 1);
    noise.resize (1, last + 1);
    next.resize (1, last + 1);
    nextIsMade = isSkipped = false;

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
    const int last = noise.length() - 1;
    return static_cast<T> (2 * last) / referenceFftSize * levelAtReferenceSize<T>;
}

/** The value of each bin in the generation that starts from `start`, with the fixed part's sign. */
template <typename T>
auto RandFFTNoiseShaping<T>::generator (Seed start, T generationSign) const noexcept
{
    const T level = noiseLevel();

    return [level, fixedLevel = level * generationSign, start, power = powers.data(), up = rising.data(),
            down = falling.data()] (int i) noexcept
    { return (toUnitRange (start * power[i]) * level * (up[i] + 1) + level) + fixedLevel * down[i]; };
}

template <typename T>
void RandFFTNoiseShaping<T>::generate (MyComplex<T>* bins, Seed start, T generationSign) const noexcept
{
    vectorLoop (noise.length(),
                [value = generator (start, generationSign), bins] (int i)
                {
                    const T v = value (i);
                    bins[i] = { v, v };
                });
}

template <typename T>
void RandFFTNoiseShaping<T>::makeSkipped() const noexcept
{
    if (!isSkipped)
        return;

    generate (noise.data(), skippedSeed, skippedSign);
    isSkipped = false;
}

template <typename T>
void RandFFTNoiseShaping<T>::advance() noexcept
{
    seed *= powers[0][noise.length() - 1];
    sign = -sign;
}

template <typename T>
void RandFFTNoiseShaping<T>::regenerate() noexcept
{
    if (noise.isEmpty())
        return;

    generate (noise.data(), seed, sign);
    nextIsMade = isSkipped = false;
    advance();
}

template <typename T>
void RandFFTNoiseShaping<T>::skip() noexcept
{
    if (noise.isEmpty())
        return;

    skippedSeed = seed;
    skippedSign = sign;
    nextIsMade = false;
    isSkipped = true;
    advance();
}

template <typename T>
void RandFFTNoiseShaping<T>::multiplyAccumulate (MyComplex<T>* dst, const MyComplex<T>* a,
                                                 const MyComplex<T>* b) noexcept
{
    if (nextIsMade)
        return complexMultiplyAccumulate (dst, a, b, noise.data(), noise.length());

    makeSkipped();

    nextIsMade = true;

    if constexpr (std::is_same_v<T, double>)
        if (CPUType::level() == CPUType::avx512)
            return makeNextWhileAccumulatingWide (dst, a, b);

    vectorLoop (noise.length(),
                [=, value = generator (seed, sign), present = noise.data(), made = next.data()] (int i)
                {
                    dst[i] = (dst[i] + a[i] * b[i]) + present[i];
                    const T v = value (i);
                    made[i] = { v, v };
                });
}

template <typename T>
void RandFFTNoiseShaping<T>::makeNextWhileAccumulatingWide (MyComplex<T>* dst, const MyComplex<T>* a,
                                                            const MyComplex<T>* b) noexcept
{
    if constexpr (std::is_same_v<T, double>)
    {
        const T level = noiseLevel();
        const platform::avx512::NoiseFormula formula { seed,           powers.data(), rising.data(),
                                                       falling.data(), level,         level * sign };
        platform::avx512::complexMultiplyAccumulateMakingNoise (&dst->re, &a->re, &b->re, &noise.data()->re,
                                                                &next.data()->re, formula, noise.length());
    }
}

template <typename T>
void RandFFTNoiseShaping<T>::renew() noexcept
{
    if (!nextIsMade || noise.isEmpty())
        return regenerate();

    noise.swap (next);
    nextIsMade = false;
    advance();
}

template class RandFFTNoiseShaping<float>;
template class RandFFTNoiseShaping<double>;
} // namespace dsp1d
