#pragma once

#include "dsp/math/ChannelPair.h"

namespace dsp1d
{
/** log2 of positive numbers, by a rational function of the mantissa. */
inline ChannelPair fastLog2 (ChannelPair t) noexcept
{
    constexpr std::uint64_t mantissaMask = (1ull << 52) - 1;
    constexpr auto twoTo52 = 0x1p52;

    // Below the bits of 2^52 an integer reads as itself, which saves the conversion that SSE2 lacks.
    const auto bits = std::bit_cast<ChannelPairBits> (t);
    const auto exponent =
        std::bit_cast<ChannelPair> ((bits >> 52) | std::bit_cast<std::uint64_t> (twoTo52)) - (twoTo52 + 1023.0);
    const auto m = std::bit_cast<ChannelPair> ((bits & mantissaMask) | std::bit_cast<std::uint64_t> (1.0)) - 1.0;

    const auto m2 = m * m;
    return exponent
           + m * (0.111074377507068 * m2 + 3.73901864387162 * m + 6.52112572667483)
                 / (m2 + 4.85107947628267 * m + 4.52013927177085);
}

/** 2^u for |u| below 1023, by a polynomial in the fraction that truncation leaves. */
inline ChannelPair fastPow2 (ChannelPair u) noexcept
{
    using IntPair = std::int32_t __attribute__ ((vector_size (2 * sizeof (std::int32_t))));

    const auto k = __builtin_convertvector(__builtin_convertvector(u, IntPair), ChannelPair);
    const auto octave = std::bit_cast<ChannelPair> (std::bit_cast<ChannelPairBits> (k + (0x1p52 + 1023.0)) << 52);

    // Estrin's scheme: this sits inside a feedback loop, where the length of the dependency chain is the whole cost.
    const auto r = u - k;
    const auto r2 = r * r;
    return octave
           * ((1.0 + 0.6931535893934971 * r) + r2 * (0.2401441889428694 + 0.05585856771345834 * r)
              + (r2 * r2) * (0.00894844243132273 + 0.001895211518852555 * r));
}

/** A logarithmic or exponential warp that maps 0..scale onto itself and keeps the sign. */
class CurveLaw
{
public:
    /** Starts as the identity. */
    explicit CurveLaw (double scale) noexcept;

    /** From -1 (exponential) through 0 (the identity) to 1 (logarithmic). */
    void setShape (double shape) noexcept;

    ChannelPair apply (ChannelPair x) const noexcept
    {
        return linear ? x : logDirection ? logBranch (x) : expBranch (x);
    }
    ChannelPair applyInverse (ChannelPair y) const noexcept
    {
        return linear ? y : logDirection ? expBranch (y) : logBranch (y);
    }

    double apply (double x) const noexcept { return apply (bothChannels (x))[0]; }

private:
    ChannelPair logBranch (ChannelPair x) const noexcept
    {
        return withSignOf (x, (fastLog2 (magnitudes (x) * invScale + floor) + logOffset) * (scale * invRange));
    }

    ChannelPair expBranch (ChannelPair y) const noexcept
    {
        return withSignOf (y, scale * (fastPow2 (magnitudes (y) * (invScale * range) - logOffset) - floor));
    }

    /** The approximations miss zero by a few millionths, which would make a flat curve audible in a null test. */
    static ChannelPair withSignOf (ChannelPair argument, ChannelPair result) noexcept
    {
        const auto sign = std::bit_cast<ChannelPairBits> (argument) & std::bit_cast<std::uint64_t> (-0.0);
        const auto isNonZero = std::bit_cast<ChannelPairBits> (argument != 0.0);
        return std::bit_cast<ChannelPair> ((std::bit_cast<ChannelPairBits> (result) ^ sign) & isNonZero);
    }

    double scale, invScale;
    double floor = 0.0, logOffset = 0.0, range = 0.0, invRange = 0.0;
    bool linear = true, logDirection = true;
};
} // namespace dsp1d
