#pragma once

#include "dsp/math/SampleTime.h"

#include <array>
#include <cstddef>

namespace dsp1d
{
/** A speaker arrangement, known to the signal chain only by its id and its number of channels. */
class ChannelLayout
{
public:
    enum Id
    {
        mono = 0,
        stereo = 1
    };

    constexpr ChannelLayout (int layoutId = stereo) noexcept : id (layoutId) {}

    constexpr int getId() const noexcept { return id; }

    constexpr int getNumChannels() const noexcept
    {
        constexpr std::array channelsById { 1, 2, 3, 4, 4, 5, 6, 6, 7, 6, 7, 7, 7, 8, 8 };
        constexpr int channelsOfUnknownId = 7;

        const auto index = static_cast<std::size_t> (id);
        return index < channelsById.size() ? channelsById[index] : channelsOfUnknownId;
    }

    constexpr bool operator== (const ChannelLayout&) const = default;

private:
    int id;
};

/** What a module is prepared for. The block sizes are -1 until then. */
struct ProcessSpec
{
    double sampleRate = defaultSampleRate;
    int blockSize = -1;     ///< The longest block, in frames.
    int blockSizePow2 = -1; ///< The smallest power of two at or above `blockSize`.
    ChannelLayout layout;

    constexpr int getNumChannels() const noexcept { return layout.getNumChannels(); }
    constexpr bool isValid() const noexcept { return sampleRate > 0.0 && blockSize >= 0 && blockSizePow2 >= 0; }
};
} // namespace dsp1d
