#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/* UTF-8 and UTF-16 conversions. They accept damaged input and never read past its end. */
namespace basekit::unicode
{
/** Removes the first code point from a text that is not empty, and returns it. A sequence that lacks continuation
    bytes ends early. */
char32_t takeFirst (std::string_view& text) noexcept;

/** The text without its first `count` code points. */
std::string_view skip (std::string_view text, int count) noexcept;

void append (std::string& text, char32_t codePoint);

std::u32string decode (std::string_view utf8);
std::u16string toUtf16 (std::string_view utf8);
std::string fromUtf16 (std::u16string_view utf16);

/** The value of a hexadecimal digit of either case, or -1. */
int hexDigitValue (char32_t character) noexcept;

/** Space, and the controls 9 to 13. */
inline constexpr std::string_view whitespace = " \t\n\v\f\r";
} // namespace basekit::unicode
