#pragma once

#include <string>
#include <string_view>

namespace platform
{
/** Writes every byte as %XX, except ASCII letters, digits, "_-.~" and those in `alsoKept`. */
inline std::string percentEncode (std::string_view text, std::string_view alsoKept)
{
    constexpr std::string_view unreserved = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.~";
    constexpr std::string_view hexDigits = "0123456789ABCDEF";

    std::string encoded;
    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char> (c);
        if (unreserved.find (c) != std::string_view::npos || alsoKept.find (c) != std::string_view::npos)
            encoded += c;
        else
            encoded += { '%', hexDigits[byte / 16], hexDigits[byte % 16] };
    }
    return encoded;
}
} // namespace platform
