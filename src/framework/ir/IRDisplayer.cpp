#include "framework/ir/IRDisplayer.h"

namespace dsp1d
{
IRDisplayer::IRDisplayer (int analysisSize, int numPoints, SpecScale2<float>::Ptr scale)
{
    constexpr float lowHz = 20.0f, highHz = 18000.0f;
    configure (analysisSize, numPoints, lowHz, highHz, WindowType::rectangular, std::move (scale));
}

void IRDisplayer::configure (int fftSize, int numPoints, float lowHz, float highHz, WindowType window,
                             SpecScale2<float>::Ptr scale)
{
    analysis.configure (fftSize, numPoints, lowHz, highHz, window, std::move (scale));

    if (numPoints != keep)
        curve.resize (1, numPoints);
}

ABuffer<float> IRDisplayer::process (View input, float sampleRate, float)
{
    configure (input.length, keep, keep, keep, WindowType::rectangular);
    analysis.setSampleRate (sampleRate);
    analysis.process (curve, input);
    return ABuffer<float> (input);
}
} // namespace dsp1d
