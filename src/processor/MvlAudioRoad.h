#pragma once

#include "cabinet/match/EQMatcher.h"
#include "cabinet/slots/GuitarIRLoaderGroup.h"
#include "cabinet/stages/Doubler.h"
#include "dsp/display/MultiThreadWindowedDisplayKernel.h"
#include "eq/kernel/ZEQKernel.h"
#include "eq/metering/LevelMeter.h"
#include "eq/nonlinear/MarnivaultCompressorKernel.h"
#include "framework/chain/RampedValue.h"
#include "framework/chain/SmoothBypass.h"

#include <atomic>

/** The plug-in's stages, and the way of a block through them: cabinets, matcher, EQ, nonlinear model, master gain,
    meter, doubler. While the matcher captures its target, it alone stands in for the stages up to the meter.

    A new road fades in over its first 10 ms. prepare() and reset() must not overlap process().
*/
class MvlAudioRoad
{
    // First, as "Bypass" is its switch. The road runs on while bypassed, so that it picks up where the dry signal is
    // when the fade back to it begins, rather than from what it heard before the bypass.
    dsp1d::SmoothBypass<double> wholeBypass { "Bypass", 0.0 };

public:
    using Output = dsp1d::AudioBufferView<double>;
    using Input = dsp1d::AudioBufferView<const double>;

    explicit MvlAudioRoad (const dsp1d::EditLock&);

    /** Under the edit lock. */
    void prepare (double sampleRate, int maxBlockSize, int numInputs, int numOutputs);

    /** Leaves the cabinets and the matcher ringing. */
    void reset();

    /** Audio thread. The input is the main pair, and then the side chain if there is one; it must not overlap the
        output. The block is no longer than prepared. Either bypass crossfades to the main pair and back. */
    void process (Output, Input, bool hostBypassed);

    /** Any thread, without waiting: how many samples the road rings for after an impulse on its input, at the prepared
        rate; see MvlProcessor::ringingLength(). */
    int ringingLength() const noexcept;

    /** Any thread: the rate of the last prepare. */
    double preparedRate() const noexcept { return sampleRate.load (std::memory_order_relaxed); }

    const dsp1d::AParam::Ptr bypass, masterGain;
    er3::GuitarIRLoaderGroup cabinets;
    dsp1d::ZEQKernel eq;
    er3::EQMatcher matcher;
    er3::Doubler doubler { "Doubler" };
    dsp1d::MarnivaultCompressorKernel nonlinear { "Nonlinear Model" };
    LevelMeter outputMeter;

    /** Analysers that hear the EQ's input and output while it is on. Set them before the first block, if at all. */
    dsp1d::MultiThreadWindowedDisplayKernel *eqInputDisplay = nullptr, *eqOutputDisplay = nullptr;

    /** Likewise for the matcher's output. */
    dsp1d::MultiThreadWindowedDisplayKernel* matcherDisplay = nullptr;

    /** Set while an impulse response is rendered. */
    std::atomic<bool> skipNonlinear { false };

private:
    static constexpr int mainRows = 2, workRows = 4;
    static constexpr double masterGainRampMs = 10.0;

    void addAntiDenormalOffset (Output) noexcept;
    void runMatcher (Output, Input);
    void runEq (Output);
    void applyMasterGain (Output, Input);

    dsp1d::ABuffer<double> work;
    dsp1d::RampedValue masterGainRamp { dsp1d::RampedValue::Curve::decibels, 0.0, masterGainRampMs };
    double antiDenormalOffset = 1e-14;
    std::atomic<double> sampleRate { dsp1d::defaultSampleRate };
};
