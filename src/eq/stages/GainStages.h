#pragma once

#include "eq/stages/PlacementPanner.h"
#include "framework/params/AParam.h"

#include <cmath>

/** @file The small stages at the end of the EQ kernel, each with one parameter. They work in place on the audio thread,
    and the first block after prepare() or reset() starts at the parameter's value without a glide.
*/
namespace dsp1d
{
/** What the gain stages have in common: a gain that glides along a straight line in decibels. */
class GlidingGainStage
{
public:
    const AParam::Ptr param;

    void prepare (double sampleRate) noexcept { gain.prepare (sampleRate); }
    void reset() noexcept { gain.reset(); }

protected:
    GlidingGainStage (AParam::Ptr parameter, double glideMs)
        : param (std::move (parameter)), gain (RampedValue::Curve::decibels, 1.0, glideMs)
    {}

    void apply (double linearGain, AudioBufferView<double> io) noexcept
    {
        gain.follow (linearGain);
        gain.multiplyBlock (io, io);
    }

private:
    RampedValue gain;
};

/** A fader from silence to +36 dB. */
class VolumeStage : public GlidingGainStage
{
public:
    explicit VolumeStage (const juce::String& name)
        : GlidingGainStage (AParam::create (name, ParamInfo::makeBipolarRange (rangeDb, tailFraction)), glideMs)
    {}

    void process (AudioBufferView<double> io) { apply (param->getValue(), io); }

private:
    static constexpr double rangeDb = 36.0, tailFraction = 0.15, glideMs = 50.0;
};

template <typename Sample>
class GainKnob;

/** "Gain", in decibels. */
template <>
class GainKnob<double> : public GlidingGainStage
{
public:
    explicit GainKnob (double rangeDb)
        : GlidingGainStage (AParam::create ("Gain", ParamInfo::makeDecibels (0.0, -rangeDb, rangeDb)),
                            RampedValue::defaultRampMs)
    {}

    void process (AudioBufferView<double> io) { apply (std::pow (10.0, param->getValue() / 20.0), io); }
};

class PanStage
{
public:
    const AParam::Ptr param = AParam::create ("Pan", ParamInfo::makeBipolarPercent (0.0));

    void prepare (double sampleRate) noexcept { panner.prepare (sampleRate); }
    void reset() noexcept { panner.reset(); }

    void process (AudioBufferView<double> io)
    {
        panner.setPan (param->getValue());
        panner.process (io, io);
    }

private:
    PlacementPanner panner;
};

class InvertStage
{
public:
    const AParam::Ptr param = AParam::create ("Invert Phase", ParamInfo::makeInvertSwitch (false));

    void process (AudioBufferView<double> io) const noexcept
    {
        if (param->isOn())
            io.scale (-1.0);
    }
};
} // namespace dsp1d
