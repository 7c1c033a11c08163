/*
 * Routes a buffer through a LatencyRing of the chosen layout, or around it when the delay is 0.
 * The setters create the ring on demand through ringOfLayout(), while clear() and the processing
 * calls only look it up and so never allocate one.
 */
#include "framework/chain/LatencyDelayLine.h"

namespace dsp1d
{
void LatencyDelayLine::setLayout (BufferLayout newLayout)
{
    // layoutSet tells a chosen planar layout from the default one, so the first call always takes
    // effect.
    if (layoutSet && newLayout == layout)
        return;

    layout = newLayout;
    layoutSet = true;
    pairRing.reset();
    planarRing.reset();
    ringOfLayout();
}

LatencyRing& LatencyDelayLine::ringOfLayout()
{
    auto& ring = layout == BufferLayout::pairs ? pairRing : planarRing;

    if (ring == nullptr)
    {
        ring = std::make_unique<LatencyRing> (layout == BufferLayout::pairs ? 2 : 1);
        // A new ring gets the delay but has no rows until setNumChannels(); before that,
        // processing leaves the output's samples unwritten.
        ring->setDelay (delay);
    }

    return *ring;
}

void LatencyDelayLine::setNumChannels (int channels)
{
    ringOfLayout().setRows (layout == BufferLayout::pairs ? channels / 2 : channels);
}

void LatencyDelayLine::setDelay (int frames)
{
    delay = std::max (frames, 0);

    if (delay == 0)
    {
        pairRing.reset();
        planarRing.reset();
        return;
    }

    ringOfLayout().setDelay (delay);
}

void LatencyDelayLine::clear() noexcept
{
    if (auto* ring = (layout == BufferLayout::pairs ? pairRing : planarRing).get())
        ring->clear();
}

template <typename Store>
void LatencyDelayLine::runThroughRing (const ChainBuffer& out, const ChainBuffer& in, Store store) noexcept
{
    auto* ring = (layout == BufferLayout::pairs ? pairRing : planarRing).get();

    if (ring == nullptr)
        return;

    if (layout == BufferLayout::pairs)
    {
        const auto from = in.asInterleavedPairs();
        const auto to = out.asInterleavedPairs();
        // The stride counts pairs here but doubles in the ring: 8 pairs are passed as 16.
        ring->process (&to[0][0].re, &from[0][0].re, 2 * from.stride, from.rows, from.length, store);
    }
    else
    {
        const auto from = in.asPlanar();
        const auto to = out.asPlanar();
        ring->process (to[0], from[0], from.stride, from.rows, from.length, store);
    }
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
    {
        // No ring converts the buffers on this path, so both are brought to the chosen layout
        // before they are summed.
        if (layoutSet)
        {
            sum.convertLayout (layout);
            in.convertLayout (layout);
        }

        sum.addFrom (in);
    }
    else
        runThroughRing (sum, in, [] (double& to, double delayed) { to += delayed; });
}
} // namespace dsp1d
