#pragma once

#include "dsp/buffers/ABuffer.h"
#include "dsp/display/DisplayStages.h"
#include "dsp/display/MultiThreadWindowedDisplayKernel.h"
#include "dsp/display/SpectrumDisplaySettings.h"
#include "dsp/math/SampleTime.h"

namespace dsp1d
{
struct SpectrumDisplayState
{
    SpectrumDisplaySettings settings;
    float sampleRate = static_cast<float> (defaultSampleRate);

    DisplaySpectrumStage spectrum;
    DisplayBandStage bands;
    DisplayBallisticsStage ballistics;
    DisplayResampleStage resample;
};

/** The analyser behind a spectrum display.

    Give it a rate, channels and display frequencies, enable it, push every block from the audio thread, and call
    getSpectrum() on every repaint. The window is not normalised, so a full-scale sine at 1 kHz reads -10.6 dB.

    A render thread, which must never wait for the thread that configures the analyser, calls getSpectrum() and
    trySetDisplayFrequencies().
*/
class SpectrumDisplayKernel : public MultiThreadWindowedDisplayKernel
{
public:
    SpectrumDisplaySettings getSettings() const;

    /** Each of these three lets the curve start again from the floor. */
    void setSettings (const SpectrumDisplaySettings& settings);
    void setSampleRateAndChannels (float sampleRate, int channels);
    void setDisplayFrequencies (const float* hz, int count);

    /** setDisplayFrequencies() unless another thread holds the analyser; then it changes nothing and returns false. */
    [[nodiscard]] bool trySetDisplayFrequencies (const float* hz, int count);

    void reset();

    /** Analyses what is pending, then gives `out` a row for each channel, all holding the same curve: the level in dB
        at each display frequency. Allocates only if `out` has another shape.

        Never waits: while another thread configures the analyser or reads its settings, `out` keeps what it holds.
    */
    void getSpectrum (ABuffer<float>& out);

private:
    void analyseFrame (AudioBufferView<const float> newest) override;
    void applyDisplayFrequencies (const float* hz, int count);
    void configureAnalysis (int channels);

    SpectrumDisplayState state;
    int outputChannels = ABuffer<float>::keep, outputLength = ABuffer<float>::keep;
};
} // namespace dsp1d
