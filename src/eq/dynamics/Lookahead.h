#pragma once

#include "framework/params/AParam.h"
#include "framework/stages/DelayRing.h"

namespace dsp1d
{
template <typename Sample>
class Lookahead;

/** Lets the dynamic bands' detectors hear the signal early. While it is enabled, the audio is delayed by 20 ms, and the
    detectors' signals by that less the lookahead time. It switches without a fade, and reports no latency.
*/
template <>
class Lookahead<double>
{
public:
    static constexpr double maxMs = 20.0;

    const AParam::Ptr enableParam = AParam::create ("Enable Lookahead", ParamInfo::makeEnableSwitch (false));
    const AParam::Ptr timeParam =
        AParam::create ("Lookahead", ParamInfo::makeTimeMsOrSeconds (0.0, 0.0, maxMs / 2.0, maxMs, true));

    /** Allocates. */
    void prepare (double sampleRate, int mainChannels, int detectorChannels, int blockSize);
    void clear() noexcept;

    /** Audio thread. Delays all three in place; an empty one is left out. */
    void process (AudioBufferView<double> main, AudioBufferView<double> dry, AudioBufferView<double> side);

private:
    DelayRing mainRing { maxMs }, dryRing { maxMs }, sideRing { maxMs };
    double sampleRate = 0.0;
    bool enabled = false;
};
} // namespace dsp1d
