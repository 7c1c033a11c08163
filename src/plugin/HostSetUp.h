#pragma once

#include "framework/plugin/SessionLimits.h"

#include <algorithm>
#include <cstdint>
#include <optional>

/** What both format entries take of a host's announced block size. Any thread. */
namespace hostsetup
{
/** Nothing for a size below one frame, which nothing can be prepared for; a longer size than the modules are prepared
    for is announced as that longest, and longer blocks are played in pieces of it. */
constexpr std::optional<int> acceptedBlockSize (std::int64_t announced) noexcept
{
    if (announced < 1)
        return std::nullopt;

    return static_cast<int> (std::min<std::int64_t> (announced, dsp1d::maxPreparedBlockSize));
}
} // namespace hostsetup
