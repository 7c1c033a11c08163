#pragma once

#include <bit>
#include <cstdint>

namespace dsp1d
{
/** A left and a right sample in one register. Arithmetic, comparisons and `?:` work on each lane by itself. */
using ChannelPair = double __attribute__ ((vector_size (2 * sizeof (double))));
using ChannelPairBits = std::uint64_t __attribute__ ((vector_size (sizeof (ChannelPair))));

constexpr ChannelPair bothChannels (double value) noexcept
{
    return ChannelPair { value, value };
}

inline ChannelPair magnitudes (ChannelPair x) noexcept
{
    return std::bit_cast<ChannelPair> (std::bit_cast<ChannelPairBits> (x) & ~std::bit_cast<std::uint64_t> (-0.0));
}
} // namespace dsp1d
