#pragma once

#include <cmath>

namespace dsp1d
{
/** The rate, in Hz, that stands in until the host has named one. */
inline constexpr double defaultSampleRate = 44100.0;

/** A negative rate means that none is known yet. */
constexpr double rateOrDefault (double sampleRate) noexcept
{
    return sampleRate < 0.0 ? defaultSampleRate : sampleRate;
}

/** The nearest whole number of samples; halves round away from zero. */
inline int msToSamples (double ms, double sampleRate) noexcept
{
    return static_cast<int> (std::lround (ms * rateOrDefault (sampleRate) / 1000.0));
}
} // namespace dsp1d
