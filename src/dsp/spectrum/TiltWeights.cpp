/*
 * Turns a slope in decibels per octave into one gain for each bin, and shares the tables between
 * users with the same bin count, slope and sample rate. TiltWeights asks the cache again whenever
 * one of the three is set.
 */
#include "dsp/spectrum/TiltWeights.h"

#include "core/singletons/ScopedSingleton.h"
#include "dsp/math/FastMath.h"

#include <bit>
#include <cmath>

namespace dsp1d
{
namespace
{
ABuffer<float> tiltGains (int bins, float slope, float sampleRate)
{
    constexpr float pivotHz = 1000.0f;
    const auto fftSize = static_cast<float> (2 * bins - 2);
    ABuffer<float> gains (1, bins);

    for (int k = 0; k < bins; ++k)
    {
        const float hz = (k == 0 ? 0.5f : static_cast<float> (k)) / fftSize * sampleRate;
        // At 4.5 dB per octave, 2 kHz gets +4.5 dB and 500 Hz gets -4.5 dB. A single bin makes
        // fftSize 0 and the frequency not finite, and gets a gain of 1.
        gains[0][k] = hz > 0.0f && std::isfinite (hz) ? fastDbToGainFloat (slope * std::log2 (hz / pivotHz)) : 1.0f;
    }

    return gains;
}

[[maybe_unused]] const auto& createdAtLoad = WeightingDict::getInstance();
} // namespace

WeightingDict& WeightingDict::getInstance()
{
    return miniwl::ScopedSingleton<WeightingDict>::get();
}

const ABuffer<float>& WeightingDict::getGains (int bins, float slopeDbPerOctave, float sampleRate)
{
    const Key key { bins, std::bit_cast<std::uint32_t> (slopeDbPerOctave), std::bit_cast<std::uint32_t> (sampleRate) };

    const std::scoped_lock guard (lock);
    const auto found = tables.find (key);
    // The reference stays valid after the lock is released, since a std::map does not move its
    // entries when others are added.
    return found != tables.end() ? found->second
                                 : tables.emplace (key, tiltGains (bins, slopeDbPerOctave, sampleRate)).first->second;
}

void TiltWeights::configure (int count, float newSlope, float rate)
{
    gains = count > 0 ? WeightingDict::getInstance().getGains (count, newSlope, rate) : ABuffer<float> {};
    bins = count;
    slope = newSlope;
    sampleRate = rate;
}
} // namespace dsp1d
