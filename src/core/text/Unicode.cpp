#include "core/text/Unicode.h"

#include <algorithm>
#include <bit>

namespace basekit::unicode
{
namespace
{
constexpr char32_t highSurrogates = 0xd800, lowSurrogates = 0xdc00, surrogatesEnd = 0xe000, firstPaired = 0x10000;
constexpr char32_t lastCodePoint = 0x10ffff, replacementCharacter = 0xfffd;
constexpr int bitsPerSurrogate = 10, bitsPerContinuation = 6;
constexpr unsigned continuationMark = 0x80, continuationBits = 0x3f;

bool isContinuation (char byte) noexcept
{
    return (static_cast<unsigned char> (byte) & ~continuationBits) == continuationMark;
}
} // namespace

char32_t takeFirst (std::string_view& text) noexcept
{
    const auto lead = static_cast<unsigned char> (text.front());
    text.remove_prefix (1);

    int continuations = std::clamp (std::countl_one (lead) - 1, 0, 3);
    char32_t codePoint = lead & (0x7fu >> continuations);
    for (; continuations > 0 && !text.empty() && isContinuation (text.front()); --continuations)
    {
        codePoint = (codePoint << bitsPerContinuation) | (static_cast<unsigned char> (text.front()) & continuationBits);
        text.remove_prefix (1);
    }
    return codePoint;
}

std::string_view skip (std::string_view text, int count) noexcept
{
    for (; count > 0 && !text.empty(); --count)
        takeFirst (text);
    return text;
}

void append (std::string& text, char32_t codePoint)
{
    constexpr unsigned leadMarks[] { 0x00, 0xc0, 0xe0, 0xf0 };
    int continuations = codePoint < 0x80 ? 0 : codePoint < 0x800 ? 1 : codePoint < firstPaired ? 2 : 3;

    text += static_cast<char> (leadMarks[continuations] | (codePoint >> (bitsPerContinuation * continuations)));
    while (--continuations >= 0)
        text += static_cast<char> (continuationMark
                                   | ((codePoint >> (bitsPerContinuation * continuations)) & continuationBits));
}

std::u32string decode (std::string_view utf8)
{
    std::u32string codePoints;
    while (!utf8.empty())
        codePoints += takeFirst (utf8);
    return codePoints;
}

std::u16string toUtf16 (std::string_view utf8)
{
    std::u16string units;
    for (auto codePoint : decode (utf8))
    {
        // The text holds no NUL byte, so a 0 came from a damaged lead byte, like anything beyond Unicode. Either
        // would end the copy early or become a stray surrogate.
        if (codePoint == 0 || codePoint > lastCodePoint)
            codePoint = replacementCharacter;

        if (codePoint >= firstPaired)
        {
            const auto offset = codePoint - firstPaired;
            units += static_cast<char16_t> (highSurrogates + (offset >> bitsPerSurrogate));
            codePoint = lowSurrogates + offset % (1u << bitsPerSurrogate);
        }
        units += static_cast<char16_t> (codePoint);
    }
    return units;
}

std::string fromUtf16 (std::u16string_view utf16)
{
    std::string text;
    for (std::size_t i = 0; i < utf16.size(); ++i)
    {
        char32_t codePoint = utf16[i];
        const char32_t next = i + 1 < utf16.size() ? utf16[i + 1] : 0;
        if (codePoint >= highSurrogates && codePoint < lowSurrogates && next >= lowSurrogates && next < surrogatesEnd)
        {
            codePoint = firstPaired + (((codePoint - highSurrogates) << bitsPerSurrogate) | (next - lowSurrogates));
            ++i;
        }
        append (text, codePoint);
    }
    return text;
}

int hexDigitValue (char32_t character) noexcept
{
    if (character >= '0' && character <= '9')
        return static_cast<int> (character - '0');
    if (character >= 'a' && character <= 'f')
        return static_cast<int> (character - 'a') + 10;
    if (character >= 'A' && character <= 'F')
        return static_cast<int> (character - 'A') + 10;
    return -1;
}
} // namespace basekit::unicode
