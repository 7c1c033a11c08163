#pragma once

#include "framework/chain/FadeCurves.h"
#include "framework/chain/SignalChainModule.h"
#include "framework/stages/DelayRing.h"

namespace dsp1d
{
template <typename Sample>
class EzDelayModule;

/** A module that delays its input by "Delay Time", up to 50 ms, in whole frames.

    It runs in segments of 200 ms. A new delay waits for the next segment and is crossfaded in over the whole of it.
    The delay is part of the sound, and is not reported as latency. It keeps as much of the past as the longest delay
    that the parameter's description allows when the module is prepared.
*/
template <>
class EzDelayModule<double> final : public SignalChainModule<double>
{
public:
    explicit EzDelayModule (juce::String name);

    /** In ms. The owner may give it a description with a smaller range. */
    const AParam::Ptr delayTime;

private:
    // The ring keeps a little more than the longest delay.
    static constexpr double maxDelayMs = 50.0, spareMs = 1.0, fadeMs = 200.0;

    void onPrepare (const ProcessSpec&) override;
    void onReset (bool soft) override;
    void snapSmoothing() override { jumpPending = true; }
    void process (const SignalChainContext&) override;

    void startSegment() noexcept;
    void processWithinSegment (AudioBufferView<double>) noexcept;

    DelayRing ring { maxDelayMs + spareMs };
    FadeCurves curves;
    ABuffer<double> outgoing;
    int segmentPos = 0;
    int oldDelay = 0, currentDelay = 0, targetDelay = 0;
    bool jumpPending = true;
};
} // namespace dsp1d
