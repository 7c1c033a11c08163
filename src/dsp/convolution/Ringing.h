#pragma once

#include "dsp/buffers/AudioBufferView.h"

#include <cmath>
#include <type_traits>

namespace dsp1d
{
/** The level below which a response counts as silent: -100 dB below full scale, where a host may stop playing a
    track whose input has stopped. */
inline constexpr double ringingFloorDb = -100.0;

/** How many samples a response rings for: one past the last sample of any row whose magnitude reaches `floorDb`
    (relative to full scale, which a unit impulse through a unit gain gives), or 0 if none does. Neither locks nor
    allocates.
*/
template <typename T>
int ringingLength (AudioBufferView<T> response, double floorDb = ringingFloorDb) noexcept
{
    const auto floor = static_cast<std::remove_const_t<T>> (std::pow (10.0, floorDb / 20.0));
    int length = 0;

    for (int row = 0; row < response.rows; ++row)
        for (int i = response.length; i > length; --i)
            if (std::abs (response[row][i - 1]) >= floor)
            {
                length = i;
                break;
            }

    return length;
}

/** The ringing of two responses in a row: the one convolved with the other. 0 if either is silent. */
inline constexpr int ringingInSeries (int first, int second) noexcept
{
    return first > 0 && second > 0 ? first + second - 1 : 0;
}
} // namespace dsp1d
