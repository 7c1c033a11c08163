#pragma once

#include "dsp/delay/MsDelayBuffer.h"
#include "framework/chain/SignalChainModule.h"

#include <atomic>

namespace er3
{
/** Widens a stereo signal by delaying its right channel by 15 ms. Other channel counts pass through.
    It is off until the "Enabled" parameter of `getModuleBypass` is switched on.
*/
class Doubler final : public dsp1d::SignalChainModule<double>
{
public:
    explicit Doubler (juce::String name);

    /** Any thread, without waiting: how many samples an impulse rings for at the prepared rate; 1 while it is off. */
    int ringingLength() const noexcept;

private:
    static constexpr double delayMs = 15.0;

    void onPrepare (const dsp1d::ProcessSpec&) override;
    void onReset (bool) override { delay.clear(); }
    void snapSmoothing() override { delay.clear(); }
    void process (const dsp1d::SignalChainContext&) override;

    dsp1d::MsDelayBuffer delay { delayMs };
    std::atomic<int> delayRinging { 1 };
};
} // namespace er3
