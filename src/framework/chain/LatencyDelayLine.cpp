#include "framework/chain/LatencyDelayLine.h"

#include <algorithm>
#include <utility>

namespace dsp1d
{
void LatencyDelayLine::prepare (int channels, int delayFrames)
{
    delay = std::max (delayFrames, 0);
    position = 0;
    rings.assign (static_cast<std::size_t> (channels), std::vector<double> (static_cast<std::size_t> (delay)));
}

void LatencyDelayLine::clear() noexcept
{
    for (auto& ring : rings)
        std::ranges::fill (ring, 0.0);

    position = 0;
}

template <typename Store>
void LatencyDelayLine::runThroughRing (const ChainBuffer& out, const ChainBuffer& in, Store store) noexcept
{
    for (int c = 0; c < in.numChannels(); ++c)
    {
        auto* ring = rings[static_cast<std::size_t> (c)].data();
        const auto from = in.channel (c);
        const auto to = out.channel (c);

        for (int i = 0, oldest = position; i < in.numFrames(); ++i)
        {
            store (to[i], std::exchange (ring[oldest], from[i]));

            if (++oldest == delay)
                oldest = 0;
        }
    }

    position = (position + in.numFrames()) % delay;
}

void LatencyDelayLine::process (const ChainBuffer& out, const ChainBuffer& in) noexcept
{
    if (delay == 0)
        out.copyFrom (in);
    else
        runThroughRing (out, in, [] (double& to, double delayed) { to = delayed; });
}

void LatencyDelayLine::processAdding (const ChainBuffer& sum, const ChainBuffer& in) noexcept
{
    if (delay == 0)
        sum.addFrom (in);
    else
        runThroughRing (sum, in, [] (double& to, double delayed) { to += delayed; });
}
} // namespace dsp1d
