/*
 * Lets a band filter a block in place and then scales what it changed, channel by channel.
 * beginBand() hands out the converted block or a copy of it. endBand() pans the difference between
 * the two, adds it and converts back, guided by the views kept since beginBand(), so the calls
 * must come in pairs.
 */
#include "eq/bands/PanWidthStage.h"

namespace dsp1d
{
PanWidthStage::PanWidthStage (const BandParams& bandParams, ABuffer<double>& work) noexcept
    : params (bandParams), workBuffer (work), placement (bandParams)
{
    panner.setLaw (PlacementPanner::balanceLaw);
}

void PanWidthStage::prepare (double sampleRate) noexcept
{
    placement.prepare (sampleRate);
    panner.prepare (sampleRate);
}

void PanWidthStage::reset() noexcept
{
    placement.snap();
    panner.reset();
}

AudioBufferView<double> PanWidthStage::beginBand (AudioBufferView<double> io)
{
    block = workCopy = {};

    if (io.rows != 2)
        return io;

    block = placement.begin (io);
    // begin() has to come first, since getPlacement() tells what it found.
    panner.setPan (panOf (placement.getPlacement()));

    // With both weights at 1, the band's output is the result as it stands.
    if (panner.isCentred())
        return io;

    workCopy = workBuffer.slice (0, io.length).sliceRows (0, io.rows);
    workCopy.copyFrom (io);
    return workCopy;
}

void PanWidthStage::endBand() noexcept
{
    if (!workCopy.isEmpty())
    {
        // If the band turns 1.0 into 1.5 and the weight is 0.5, the block ends at 1.0 + 0.5 * 0.5
        // = 1.25.
        workCopy.subtractFrom (block);
        panner.process (workCopy, workCopy);
        block.addFrom (workCopy);
    }

    placement.end();
}

std::array<double, 2> PanWidthStage::channelWeights() const
{
    // Reads the parameter itself, as the stored placement is only as fresh as the last block.
    return balanceGains (PlacementPanner::positionOf (panOf (params.placement())));
}

double PanWidthStage::panOf (ChannelMode::Id placement) const
{
    if (placement == ChannelMode::left || placement == ChannelMode::mid)
        return -1.0;

    if (placement == ChannelMode::right || placement == ChannelMode::side)
        return 1.0;

    return params.value (BandParamId::panWidth);
}
} // namespace dsp1d
