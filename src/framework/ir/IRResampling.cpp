#include "framework/ir/IRResampling.h"

#include "dsp/resampling/Resample.h"

#include <algorithm>

namespace dsp1d
{
ABuffer<float> IRResampling::process (View input, float sampleRate, float rawRate)
{
    if (sampleRate == rawRate)
        return ABuffer<float> (input);

    // With a cutoff beyond what the lower rate can carry, the kernel's weights may sum to almost nothing.
    constexpr float highestCutoffHz = 22050.0f;
    return resampleResponse (input, sampleRate, rawRate, std::min ({ highestCutoffHz, rawRate / 2, sampleRate / 2 }));
}
} // namespace dsp1d
