#pragma once

#include "dsp/convolution/Ringing.h"
#include "eq/design/SectionCascade.h"

namespace dsp1d
{
/** The most that one recursive filter is said to ring for: about 87 s at 192 kHz. Only a filter whose poles touch the
    unit circle, which no stable design has, comes near it. */
inline constexpr int maxCascadeRinging = 1 << 24;

/** How many samples a digital cascade rings for after a unit impulse, as `ringingLength` counts for a response: a bound
    on the last sample at or above `floorDb`, worked out from its poles without running it. Each section's response
    after its first sample is a sum of its poles' powers, whose weights come from its partial fractions (or, for poles
    that nearly coincide, from the mean-value bound on their divided difference); the sections ring in series. Neither
    locks nor allocates. 1 for an empty cascade, which passes the input.
*/
int ringingLength (const SectionCascade& digital, double floorDb = ringingFloorDb) noexcept;

/** The same at every floor of a `RingingLadder`, for little more than the cost of one. */
RingingLadder::Lengths ringingLadder (const SectionCascade& digital) noexcept;
} // namespace dsp1d
