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

    if (rate == originalRate || original.isEmpty())
        return original;

    if (rate != resampledRate)
    {
        resampled = IRResampling().run (original, rate, originalRate);
        resampledRate = rate;

        // Resampling keeps the height of the samples, so a filter's gain grows with their number.
        resampled.view().scale (originalRate / rate);

        // These responses start at once, so what the resampler rings ahead of them is cut off. Sample 0 stands in.
        for (int row = 0; row < resampled.rows(); ++row)
            resampled[row][0] += original.rowView (row).sum() - resampled.rowView (row).sum();
    }

    return resampled;
}
} // namespace er3
