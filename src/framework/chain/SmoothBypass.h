#pragma once

#include "dsp/buffers/ABuffer.h"
#include "dsp/delay/MsDelayBuffer.h"
#include "framework/chain/RampedValue.h"
#include "framework/params/AParam.h"

#include <atomic>

namespace dsp1d
{
template <typename Sample>
class SmoothBypass;

/** Switches between a processed and an unprocessed signal without a click. The processed signal's weight moves along
    a raised cosine, for 15 ms unless set otherwise. A line in decibels would drop most of the processed signal in
    the first millisecond, and that kink is heard as a click wherever the two signals differ.

    Call pushDry() before the processing and process() after it, with blocks no longer than prepared. setBypassed() is
    for any thread; the rest must not overlap the processing.
*/
template <>
class SmoothBypass<double> : private AParam::AudioThreadListener
{
public:
    using View = AudioBufferView<double>;
    using Source = AudioBufferView<const double>;

    SmoothBypass (const juce::String& paramName, double maxDryDelayMs);

    /** The switch that it follows. */
    const AParam::Ptr bypassParam;

    /** The first block after this starts in the requested state, without a fade. */
    void prepare (double sampleRate, int blockSize, int channels);

    /** Keeps the unprocessed block for process(), and returns it. */
    Source pushDry (Source input) noexcept;

    /** Takes up the switch, and says whether the next process() gives the dry signal alone. */
    bool isDryNext (bool forceBypass = false);

    /** `output` may be `wet`. `forceBypass` acts like the switch, for this block only. */
    void process (View output, Source wet, bool forceBypass = false);
    void processWithDry (View output, Source wet, Source dry, bool forceBypass = false);

    /** Holds until the switch next changes. */
    void setBypassed (bool shouldBypass) noexcept;

    /** True once a bypass is requested and the fade to it has run. */
    bool isFullyBypassed() const noexcept { return bypassed && wetWeight.isSettledAt (0.0); }

    /** Makes the next block start in the requested state. Returns how often a bypass has been lifted so far. */
    int skipFade();

    /** Ends a running fade. */
    void setFadeMs (double ms) noexcept { wetWeight.setRampMs (ms); }

private:
    static constexpr double defaultFadeMs = 15.0;

    void parametersChanged (ChangedParams) override { setBypassed (bypassParam->isOn()); }
    void follow (bool forceBypass);

    std::atomic<bool> bypassed { false };
    std::atomic<int> unbypassCount { 0 };
    RampedValue wetWeight { RampedValue::Curve::smooth, 1.0, defaultFadeMs };
    ABuffer<double> dryBuffer;
    MsDelayBuffer dryDelay;
};
} // namespace dsp1d
