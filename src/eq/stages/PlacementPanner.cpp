/*
 * Copies the input first and then applies the gains to the output in place, which is why both may
 * be the same block.
 */
#include "eq/stages/PlacementPanner.h"

#include "platform/math/Trigonometry.h"

#include <cmath>
#include <numbers>

namespace dsp1d
{
void PlacementPanner::process (AudioBufferView<double> out, AudioBufferView<const double> in) noexcept
{
    out.copyFrom (in);

    if (out.rows == 2 && in.rows == 2)
        applyBalance (position, out[0], out[1], out.length);
    else if (out.rows == 2 && in.rows == 1)
        spreadMono (out);
}

std::array<double, 2> PlacementPanner::gainsAt (double p) const noexcept
{
    if (law == balanceLaw)
        return balanceGains (p);

    // A plain sine is 3 dB down at the centre.
    const auto gain = [this] (double nearness)
    { return std::pow (platform::sine (nearness * std::numbers::pi / 2.0), law / 3.0); };
    // A law of 6 squares the sine: the centre gives 0.5 on both sides, about 6 dB down, while p =
    // 0 gives 1 and 0.
    return { gain (1.0 - p), gain (p) };
}

void PlacementPanner::spreadMono (AudioBufferView<double> stereo) noexcept
{
    applyPanLaw (position, stereo[0], stereo[1], stereo.length, [this] (double p) { return gainsAt (p); });
}
} // namespace dsp1d
