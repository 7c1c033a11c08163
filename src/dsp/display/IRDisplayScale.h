#pragma once

#include "dsp/buffers/ABuffer.h"
#include "dsp/display/SpectrumScaleMap.h"
#include "dsp/fft/FFTKernel.h"

namespace dsp1d
{
/** Turns an impulse response into its level in dB at each point of a display.
    One thread at a time, not the audio thread. */
class IRDisplayScale
{
public:
    static constexpr int keep = -1;

    /** -1 keeps a size or a frequency, and null keeps the scale. Any other negative `maxHz` means half the rate.
        The rate goes back to 44100 Hz.
    */
    void configure (int fftSize, int numPoints, float minHz, float maxHz, WindowType window,
                    SpecScale2<float>::Ptr scale = nullptr);

    void setSampleRate (float sampleRate) { map.setSampleRate (sampleRate); }

    /** Reads the first row of `src`, which is as long as the FFT.
        Levels are amplitudes, so a unit impulse of N samples reads 2 / N. */
    void process (AudioBufferView<float> dst, AudioBufferView<const float> src) noexcept;

private:
    FFTKernel<float> fft;
    SpectrumScaleMap map;
    ABuffer<float> spectrum;
};
} // namespace dsp1d
