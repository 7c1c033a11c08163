#include "cabinet/slots/HistorySize.h"

#include "dsp/convolution/PartitionPlan.h"
#include "framework/plugin/SessionLimits.h"

#include <algorithm>
#include <cmath>

namespace er3
{
using namespace dsp1d;

int HistorySize::heardSamples (double sampleRate) noexcept
{
    // With a longest period to spare, for the frame that hearing starts at, and for the resampler's rounding.
    constexpr int fewest = 1 << 16, spare = PartitionPlan::longestPeriod;
    const double longest = std::ceil (longestResponseSeconds * std::clamp (sampleRate, 0.0, maxSessionRate));
    return std::max (fewest, static_cast<int> (longest) + spare);
}

int HistorySize::channels (const ProcessSpec& format) noexcept
{
    return std::min (format.getNumChannels(), maxInputs);
}

int HistorySize::capacity (double sampleRate) noexcept
{
    // The thread that builds an engine may fall a second behind the audio thread, more as the history is rounded up
    // to a power of two, before the history it reads is gone. Twice what it hears would be 128 MB at 768 kHz where
    // 64 do.
    constexpr double behindSeconds = 1.0;
    return heardSamples (sampleRate)
           + static_cast<int> (std::ceil (behindSeconds * std::clamp (sampleRate, 0.0, maxSessionRate)));
}

void HistorySize::prepare (InputHistory& history, const ProcessSpec& format)
{
    history.prepare (channels (format), capacity (format.sampleRate));
}
} // namespace er3
