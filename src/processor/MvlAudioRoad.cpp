/*
 * Carries each block through the stages in a work buffer of its own, so the input is left as it
 * was. The stages run in place on that buffer until the master gain, or the matcher during a
 * capture, writes to the output; the doubler and the whole bypass then work on the output itself.
 * The dry signal is set aside before anything else, for the final crossfade. prepare() must come
 * first, as it sizes the buffer and the stages.
 */
#include "processor/MvlAudioRoad.h"

#include "dsp/convolution/Ringing.h"
#include "processor/HostParams.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

using namespace dsp1d;

namespace
{
constexpr double masterGainRangeDb = 24.0, eqFadeMs = 40.0;

void feed (MultiThreadWindowedDisplayKernel* display, bool isOn, MvlAudioRoad::Input block) noexcept
{
    if (isOn && display != nullptr)
        display->tryPush (block);
}

/** A sample that is finite but absurd would overflow in a filter, and stay in its state for good. */
void copyLimited (MvlAudioRoad::Output to, MvlAudioRoad::Input from) noexcept
{
    constexpr double limit = 1e6; // +120 dBFS

    for (int row = 0; row < to.rows; ++row)
        juce::FloatVectorOperations::clip (to[row], from[row], -limit, limit, to.length);
}
} // namespace

MvlAudioRoad::MvlAudioRoad (const EditLock& editLock)
    : bypass (wholeBypass.bypassParam),
      masterGain (AParam::create ("Master Gain", ParamInfo::makeDecibels (0.0, -masterGainRangeDb, masterGainRangeDb))),
      cabinets ("Speaker IR", numCabSlots, editLock),
      eq (false, numEqBands, eqFadeMs),
      matcher (editLock)
{
    eq.makeupLengthFlag = AParam::create ("EQ 2x", ParamInfo::makeEnableSwitch (false));
    nonlinear.setBypassable (true);
}

void MvlAudioRoad::prepare (double sampleRate, int maxBlockSize, int numInputs, int numOutputs)
{
    const ChannelLayout layout (numOutputs == 2 ? ChannelLayout::stereo : ChannelLayout::mono);

    this->sampleRate.store (sampleRate, std::memory_order_relaxed);
    work.resize (workRows, maxBlockSize);
    outputMeter.prepare (sampleRate, numOutputs);
    cabinets.prepare (sampleRate, maxBlockSize, layout);
    eq.prepare (sampleRate, std::min (numInputs, numOutputs), maxBlockSize);
    matcher.prepare (sampleRate, maxBlockSize, layout);
    nonlinear.prepare (sampleRate, maxBlockSize, layout);
    masterGainRamp.prepare (sampleRate);
    doubler.prepare (sampleRate, maxBlockSize, layout);
    wholeBypass.prepare (sampleRate, maxBlockSize, numOutputs);
}

// The nonlinear model is not counted. Each stage's tail is lifted by the boosts of the gains that come after it, and
// by those that come before, which raise what it rings with.
int MvlAudioRoad::ringingLength() const noexcept
{
    const bool eqIsOn = !eq.getParam (ZEQKernel::bypassId)->isOn();
    // A master gain below 0 dB counts as 0, so a cut never shortens the result. With boosts of 6
    // dB in the slots, 3 in the EQ and 2 in the master, the cabinets are asked with 5 dB, the
    // matcher with 11 and the EQ with 8.
    const double master = std::max (masterGain->getValue(), 0.0), slots = cabinets.boostDb();
    const double eqBoost = eqIsOn ? eq.boostDb() : 0.0;

    // A bypassed EQ hands an impulse on unchanged, one sample long.
    const int eqRinging = eqIsOn ? eq.ringingLength (slots + master) : 1;
    const int beforeEq =
        ringingInSeries (cabinets.ringingLength (eqBoost + master), matcher.ringingLength (slots + eqBoost + master));
    return ringingInSeries (ringingInSeries (beforeEq, eqRinging), doubler.ringingLength());
}

void MvlAudioRoad::reset()
{
    work.clear();
    eq.reset();
    nonlinear.reset();
    masterGainRamp.jump();
    doubler.reset();
    wholeBypass.skipFade();
}

void MvlAudioRoad::process (Output output, Input input, bool hostBypassed)
{
    const bool isDry = wholeBypass.isDryNext (hostBypassed);
    // Taken from the input before the limiting below, so that the bypassed signal is the host's
    // own.
    wholeBypass.pushDry (input.sliceRows (0, mainRows));

    // Takes no more rows than the input has, since copyLimited() reads one input row for each row
    // here.
    const auto withSideChain = work.slice (0, input.length).sliceRows (0, std::min (input.rows, workRows));
    const auto main = withSideChain.sliceRows (0, mainRows);
    copyLimited (withSideChain, input);

    if (matcher.isCapturingTarget())
    {
        // The matcher's input views the same samples as main, so it hears the offset too.
        addAntiDenormalOffset (main);
        runMatcher (output, withSideChain);
    }
    else
    {
        cabinets.processBuffers (main, main);
        runMatcher (main, withSideChain);
        runEq (main);

        // Skipping needs no copy, as the stage works in place.
        if (!skipNonlinear)
            nonlinear.processBuffers (main, main);

        applyMasterGain (output, main);
    }

    // Metered before the doubler and the bypass, so a block that will come out dry must not move
    // the meter.
    if (!isDry)
        outputMeter.process (Input (output));

    doubler.processBuffers (output, output);
    wholeBypass.process (output, output, hostBypassed);
}

// The sign flips with each sample and carries over to the next block, so the offset adds no
// lasting DC: after a block of three samples (+, -, +) the next one starts with minus. Both
// channels get the same sign.
void MvlAudioRoad::addAntiDenormalOffset (Output block) noexcept
{
    for (int i = 0; i < block.length; ++i, antiDenormalOffset = -antiDenormalOffset)
        for (int row = 0; row < block.rows; ++row)
            block[row][i] += antiDenormalOffset;
}

void MvlAudioRoad::runMatcher (Output output, Input input)
{
    matcher.processBuffers (output, input);
    feed (matcherDisplay, matcher.getParam (er3::EQMatcher::Param::enabled)->isOn(), output);
}

// The kernel runs even while it is bypassed, so that it is warm when the crossfade to it begins.
void MvlAudioRoad::runEq (Output block)
{
    const bool isOn = !eq.getParam (ZEQKernel::bypassId)->isOn();

    feed (eqInputDisplay, isOn, block);
    // The dry copy must be taken before process(), which overwrites the block.
    eq.bypass.pushDry (block);
    eq.process (block);
    eq.bypass.process (block, block);
    feed (eqOutputDisplay, isOn, block);
}

void MvlAudioRoad::applyMasterGain (Output output, Input input)
{
    // Turns decibels into a factor: 0 dB gives 1, and the ends of the range, +24 and -24 dB, give
    // about 15.8 and 0.063. The ramp smooths the step between blocks.
    masterGainRamp.setTarget (std::pow (10.0, masterGain->getValue() / 20.0));
    masterGainRamp.multiplyBlock (output, input);
}
