#pragma once

#include "dsp/buffers/AudioBufferView.h"

#include <bit>
#include <cstdint>

namespace test
{
/** FNV-1a over the bits of every sample, row by row: a record that any change of a sample's rounding moves. */
class BitHash
{
public:
    void add (dsp1d::AudioBufferView<const double> block) noexcept
    {
        for (int row = 0; row < block.rows; ++row)
            for (int i = 0; i < block.length; ++i)
                for (int byte = 0; byte < 8; ++byte)
                    hash = (hash ^ ((std::bit_cast<std::uint64_t> (block[row][i]) >> (8 * byte)) & 0xff))
                           * 1099511628211ull;
    }

    std::uint64_t value() const noexcept { return hash; }

private:
    std::uint64_t hash = 14695981039346656037ull;
};
} // namespace test
