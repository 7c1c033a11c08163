/*
 * Decodes an embedded WAV file once and serves it at the rate asked for, keeping a single
 * resampled copy beside the original.
 */
#include "cabinet/data/BuiltInIR.h"

#include "cabinet/data/DspData.h"
#include "framework/ir/IRResampling.h"
#include "framework/wav/WavFile.h"

namespace er3
{
using namespace dsp1d;

BuiltInIR::BuiltInIR (std::string_view path)
{
    try
    {
        if (const auto file = dspDataLookup (path); file.data != nullptr)
            original = readWavMemory (file.data, file.size, &originalRate);
    }
    catch (int)
    {
        jassertfalse;
    }
}

AudioBufferView<const float> BuiltInIR::atRate (double sampleRate)
{
    const auto rate = static_cast<float> (sampleRate);

    // An impulse that failed to load stays empty at every rate and never reaches the resampler.
    if (rate == originalRate || original.isEmpty())
        return original;

    if (rate != resampledRate)
    {
        resampled = IRResampling().run (original, rate, originalRate);
        resampledRate = rate;
    }

    return resampled;
}
} // namespace er3
