/*
 * Encodes a block before other processing and decodes it afterwards, with a blend that both calls
 * share. encode() sets the blend's target but does not advance it; decode() does, so both use the
 * same weight for each sample.
 */
#include "eq/stages/MidSideBlendStage.h"

namespace dsp1d
{
void MidSideBlendStage::encode (AudioBufferView<double> io) noexcept
{
    blend.follow (midSide ? 1.0 : 0.0);

    if (blend.isSettledAt (1.0))
        io.midSideEncodeFrom (io);

    if (!blend.isRamping())
        return;

    // A copy, because decode() goes over the same stretch of the ramp.
    auto ramp = blend;

    for (int i = 0; i < io.length; ++i)
    {
        const double w = ramp.next(), left = io[0][i], right = io[1][i];
        io[0][i] = (1.0 - w) * left + w * (left + right) / 2.0;
        io[1][i] = (1.0 - w) * right + w * (left - right) / 2.0;
    }
}

void MidSideBlendStage::decode (AudioBufferView<double> io) noexcept
{
    if (blend.isSettledAt (1.0))
        io.midSideDecodeFrom (io);

    if (!blend.isRamping())
        return;

    // At w = 0.5, an input of 1 and 0 is encoded as 0.75 and 0.25, and returns as 0.875 and 0.375.
    for (int i = 0; i < io.length; ++i)
    {
        const double w = blend.next(), mid = io[0][i], side = io[1][i];
        io[0][i] = (1.0 - w) * mid + w * (mid + side);
        io[1][i] = (1.0 - w) * side + w * (mid - side);
    }
}
} // namespace dsp1d
