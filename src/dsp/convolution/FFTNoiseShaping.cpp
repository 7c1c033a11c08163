#include "dsp/convolution/FFTNoiseShaping.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dsp1d
{
namespace
{
constexpr unsigned multiplier = 16807;
constexpr int referenceFftSize = 4096;

template <typename T>
constexpr T levelAtReferenceSize = static_cast<T> (std::is_same_v<T, float> ? 7.4999997e-7 : 1.5e-9);
} // namespace

template <typename T>
void RandFFTNoiseShaping<T>::resize (int fftSize)
{
    const int bins = fftSize / 2 + 1;
    noise.resize (1, bins);
    ramp.resize (1, bins);

    for (int j = 1; j < bins; ++j)
        ramp[0][j] = std::sqrt (static_cast<T> (j) / static_cast<T> (bins - 1));
}

template <typename T>
void RandFFTNoiseShaping<T>::regenerate() noexcept
{
    using SignedSeed = std::make_signed_t<Seed>;
    constexpr T toUnitRange = -1 / static_cast<T> (std::numeric_limits<SignedSeed>::min());

    const int last = noise.length() - 1;
    const T level = static_cast<T> (2 * last) / referenceFftSize * levelAtReferenceSize<T>;
    const T fixedLevel = level * sign;
    const T* const rise = ramp.data();
    MyComplex<T>* const bins = noise.data();
    Seed state = seed;

    for (int i = 0; i <= last; ++i)
    {
        state *= multiplier;
        const T r = static_cast<T> (static_cast<SignedSeed> (state)) * toUnitRange;
        const T v = (r * level * (rise[i] + 1) + level) + fixedLevel * rise[last - i];
        bins[i] = { v, v };
    }

    seed = state;
    sign = -sign;
}

template class RandFFTNoiseShaping<float>;
template class RandFFTNoiseShaping<double>;
} // namespace dsp1d
