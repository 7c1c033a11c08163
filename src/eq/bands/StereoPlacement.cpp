/*
 * Encodes a stereo block before the band filters it and decodes it afterwards.
 */
#include "eq/bands/StereoPlacement.h"

namespace dsp1d
{
StereoPlacement::StereoPlacement (const BandParams& params) noexcept
    : speakersType (params[BandParamId::speakersType]), placementParam (params[BandParamId::stereoPlacement])
{}

AudioBufferView<double> StereoPlacement::begin (AudioBufferView<double> io) noexcept
{
    // Cleared first so that end() has nothing to decode after an early return.
    converted = {};

    if (io.rows != 2 || io.isEmpty())
        return io;

    // One reading serves both the matrix and getPlacement(), so they agree for the whole block.
    const auto now = static_cast<ChannelMode::Id> (placementParam->getIndex());
    placement = now;
    matrix.setMidSide (ChannelMode::needsMidSide (now));
    matrix.encode (io);
    converted = io;
    return io;
}

void StereoPlacement::end() noexcept
{
    if (!converted.isEmpty())
        matrix.decode (converted);

    converted = {};
}
} // namespace dsp1d
