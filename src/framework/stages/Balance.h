#pragma once

#include "framework/chain/RampedValue.h"

#include <algorithm>
#include <array>

namespace dsp1d
{
/** The position, between 0 (left) and 1 (right), that leaves both channels alone. */
inline constexpr double centreBalance = 0.5;

/** The left and right gains of a linear balance: only the side away from the position is turned down. */
constexpr std::array<double, 2> balanceGains (double position) noexcept
{
    return { std::clamp (2.0 - 2.0 * position, 0.0, 1.0), std::clamp (2.0 * position, 0.0, 1.0) };
}

/** Scales two channels in place by `gainsAt (position)`, advancing `position` by the block. */
template <typename Channel, typename Law>
void applyPanLaw (RampedValue& position, Channel left, Channel right, int numFrames, Law gainsAt) noexcept
{
    auto gains = gainsAt (position.getCurrent());

    for (int i = 0; i < numFrames; ++i)
    {
        if (position.isRamping())
            gains = gainsAt (position.next());

        left[i] *= gains[0];
        right[i] *= gains[1];
    }
}

/** The same for the linear balance, which costs nothing at the centre. */
template <typename Channel>
void applyBalance (RampedValue& position, Channel left, Channel right, int numFrames) noexcept
{
    if (!position.isSettledAt (centreBalance))
        applyPanLaw (position, left, right, numFrames, balanceGains);
}
} // namespace dsp1d
