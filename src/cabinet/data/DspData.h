#pragma once

#include <cstddef>
#include <string_view>

namespace er3
{
/** Read-only bytes of the module. */
struct DspData
{
    const char* data = nullptr;
    std::size_t size = 0;
};

/** The built-in WAV file with exactly this path, such as "/GuitarCabinets/ROOM.wav", or {nullptr, 0}. Any thread. */
DspData dspDataLookup (std::string_view path);
} // namespace er3
