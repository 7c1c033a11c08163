#pragma once

#include <cstdint>

namespace dsp1d
{
/** A kernel's share in a transform cut into passes that the kernels hearing the same frame make together. */
struct PassTicket
{
    int index = -1;
    std::uint64_t claim = 0;

    bool isValid() const noexcept { return index >= 0; }
};
} // namespace dsp1d
