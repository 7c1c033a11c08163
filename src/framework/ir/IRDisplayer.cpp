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

    // process() analyses the whole response through a rectangular window.
    if (window != WindowType::rectangular)
        configuredLength = 0;
    else if (fftSize != keep)
        configuredLength = fftSize;

    if (numPoints != keep)
        curve.resize (1, numPoints);
}

ABuffer<float> IRDisplayer::process (View input, float sampleRate, float)
{
    // The analysis tabulates its scale anew for a new size or rate, which costs more than the analysis itself; a
    // response of the same length at the same rate as the last one, as a load of another often is, needs neither.
    if (input.length != configuredLength)
        configure (input.length, keep, keep, keep, WindowType::rectangular);

    analysis.setSampleRate (sampleRate);
    analysis.process (curve, input);
    return passOn();
}
} // namespace dsp1d
