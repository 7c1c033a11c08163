#pragma once

#include "platform/math/Trigonometry.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace test
{
/** The calls in which the bit records play, over and over: lengths from 1 to 8192, odd and even, powers of two and
    their neighbours, each after one much shorter or much longer. The direct-sum tests meet every length on its own.
*/
inline constexpr int recordCallLengths[] { 1, 128, 7, 1024, 64, 8192, 31, 1025, 2, 257, 4096, 100, 3, 1000, 333 };

/** The input of the bit records, a guitar-like signal whose samples do not depend on the calls: a tone with noise on
    the left and noise on the right, with rests of 0.3 s every second, in which a nonlinear model's gain comes to hold
    still, and onsets inside calls.
*/
inline double recordInputAt (int channel, std::int64_t frame, double rate)
{
    if (frame % static_cast<std::int64_t> (rate) > static_cast<std::int64_t> (0.7 * rate))
        return 0.0;

    // A cheap noise of the position alone.
    auto bits = static_cast<std::uint64_t> (frame) * 6364136223846793005ull + 1442695040888963407ull * (channel + 1u);
    bits ^= bits >> 29;
    const double noise = static_cast<double> (bits >> 11) * 0x1p-53 - 0.5;
    const double tone = platform::sine (2.0 * std::numbers::pi * 98.0 * static_cast<double> (frame) / rate);
    return channel == 0 ? 0.6 * tone + 0.05 * noise : 0.4 * noise;
}
} // namespace test
