#pragma once

#include "eq/stages/ChannelPick.h"
#include "framework/chain/RampedValue.h"

namespace dsp1d
{
/** Puts one channel of a stereo block on both outputs, in place. The first routing fades in over 9 ms; every later
    switch is immediate.
*/
class RoutingStage
{
public:
    void prepare (double sampleRate) noexcept { routed.prepare (sampleRate); }
    void reset() noexcept { routed.jump(); }

    /** `ChannelPick::all` leaves the block alone, and so does a block that is not stereo. */
    void process (AudioBufferView<double> io, ChannelPick channel) noexcept
    {
        if (io.rows != 2 || channel == ChannelPick::all)
            return;

        routed.setTarget (1.0);

        for (int i = 0; i < io.length; ++i)
        {
            const double w = routed.next(), picked = pickChannel (channel, io[0][i], io[1][i]);
            io[0][i] = (1.0 - w) * io[0][i] + w * picked;
            io[1][i] = (1.0 - w) * io[1][i] + w * picked;
        }
    }

private:
    RampedValue routed { RampedValue::Curve::linear, 0.0 };
};
} // namespace dsp1d
