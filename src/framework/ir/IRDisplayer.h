#pragma once

#include "dsp/display/IRDisplayScale.h"
#include "framework/ir/ImpulseResponse.h"

namespace dsp1d
{
/** Passes a response on unchanged, and takes the frequency response of its first channel for display. The levels are
    amplitudes over the response's length: a unit impulse of n samples reads 2/n. */
class IRDisplayer final : public ImpulseResponse::OfflineProcessor
{
public:
    static constexpr int keep = IRDisplayScale::keep;

    /** The curve runs from 20 Hz to 18 kHz. */
    IRDisplayer (int analysisSize, int numPoints, SpecScale2<float>::Ptr scale);

    /** `keep` for a number, or null for the scale, leaves it as it is. */
    void configure (int fftSize, int numPoints, float lowHz, float highHz, WindowType window,
                    SpecScale2<float>::Ptr scale = nullptr);

    /** One row of decibels, all zero while there is no response. Every run overwrites it in place. */
    View getDisplayView() const noexcept { return curve; }

private:
    ABuffer<float> process (View input, float sampleRate, float rawRate) override;
    void reset() override { curve.clear(); }

    IRDisplayScale analysis;
    int configuredLength = 0; // Of the analysis, after configure().
    ABuffer<float> curve;
};
} // namespace dsp1d
