#pragma once

#include "framework/chain/RampedValue.h"
#include "framework/params/AParam.h"

namespace dsp1d
{
template <typename Sample>
class StereoWidth;

/** A width control from mono (0 %) to the side signal alone (200 %), followed by a fader for the side signal.
    Both glide for 9 ms. It works in place on the audio thread, and leaves blocks that are not stereo alone.
*/
template <>
class StereoWidth<double>
{
public:
    /** The mono sum is turned down by 18 / `law` dB.
        A law of 3 keeps a centred signal's level, and one of 6 keeps the power. */
    StereoWidth (const juce::String& widthName, double law);

    const AParam::Ptr widthParam, sideVolumeParam;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    void process (AudioBufferView<double> io);

private:
    static constexpr double unchangedWidth = 0.5;

    void applyWidth (AudioBufferView<double> io) noexcept;
    void applySideGain (AudioBufferView<double> io) noexcept;

    const double exponent;
    RampedValue width { RampedValue::Curve::linear, unchangedWidth };
    RampedValue sideGain { RampedValue::Curve::decibels, 1.0 };
};
} // namespace dsp1d
