#pragma once

#include "framework/ir/ImpulseResponse.h"

#include <string_view>

namespace er3
{
/** One of the embedded impulse responses, which has the gain of its file at every sample rate.
    Not for the audio thread, and not thread-safe.
*/
class BuiltInIR
{
public:
    /** Takes a path of `dspDataLookup`. Stays empty if there is no such file or it can't be decoded. */
    explicit BuiltInIR (std::string_view path);

    /** Resamples only if the rate is not the one asked for last. The view is valid until then. */
    dsp1d::AudioBufferView<const float> atRate (double sampleRate);

private:
    dsp1d::ABuffer<float> original, resampled;
    float originalRate = 0.0f, resampledRate = 0.0f;
};
} // namespace er3
