#pragma once

#include <string_view>

namespace embedded
{
/** A file that the build put into the module (see cmake/Embed.cmake). It lives until the module is unloaded. */
struct File
{
    /** Starts with "/". */
    std::string_view path;

    /** Aligned to 16 bytes and followed by a zero byte. */
    std::string_view bytes;
};
} // namespace embedded
