#include "core/text/UntrustedText.h"

#include "core/text/Unicode.h"

#include <algorithm>

namespace basekit
{
namespace
{
constexpr char32_t lastAscii = 0x7f, lastCodePoint = 0x10ffff;

/** Moves one character across. A sequence is well-formed if it is the very one that its code point is written as. */
void moveFirstCharacter (std::string_view& bytes, std::string& utf8)
{
    auto rest = bytes;
    const auto codePoint = unicode::takeFirst (rest);
    std::string written;
    unicode::append (written, codePoint);

    if (codePoint <= lastCodePoint && written == bytes.substr (0, bytes.size() - rest.size()))
    {
        utf8 += written;
        bytes = rest;
    }
    else
    {
        unicode::append (utf8, static_cast<unsigned char> (bytes.front()));
        bytes.remove_prefix (1);
    }
}
} // namespace

juce::String readUntrustedText (std::string_view bytes)
{
    bytes = bytes.substr (0, bytes.find ('\0'));
    if (std::ranges::all_of (bytes, [] (unsigned char byte) { return byte <= lastAscii; }))
        return juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size()));

    std::string utf8;
    while (!bytes.empty())
        moveFirstCharacter (bytes, utf8);
    return juce::String::fromUTF8 (utf8.c_str());
}
} // namespace basekit
