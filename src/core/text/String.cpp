#include "core/text/String.h"

#include "core/text/Unicode.h"
#include "core/text/UntrustedText.h"
#include "platform/Locale.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <ostream>

namespace basekit
{
namespace
{
constexpr auto npos = std::string_view::npos;

template <typename Char>
std::basic_string_view<Char> upToNul (const Char* text, std::size_t maxLength) noexcept
{
    std::size_t length = 0;
    while (text != nullptr && length < maxLength && text[length] != 0)
        ++length;
    return { text, length };
}

int toIndex (std::size_t position) noexcept
{
    return position != npos ? static_cast<int> (position) : -1;
}

/** The number of bytes of `text` that `prefix` matches, if it does. */
std::optional<std::size_t> matchPrefix (std::string_view text, std::string_view prefix, bool ignoreCase) noexcept
{
    const auto fullSize = text.size();
    while (!prefix.empty())
    {
        if (text.empty())
            return std::nullopt;
        const auto a = unicode::takeFirst (text), b = unicode::takeFirst (prefix);
        if (a != b && !(ignoreCase && platform::toUpperCase (a) == platform::toUpperCase (b)))
            return std::nullopt;
    }
    return fullSize - text.size();
}

/** Characters that the mapping leaves alone keep their bytes, even damaged ones. */
template <typename Mapping>
std::string mapCharacters (std::string_view text, Mapping mapping)
{
    std::string mapped;
    while (!text.empty())
    {
        const auto before = text;
        const auto character = unicode::takeFirst (text);
        if (const auto replacement = mapping (character); replacement != character)
            unicode::append (mapped, replacement);
        else
            mapped += before.substr (0, before.size() - text.size());
    }
    return mapped;
}

std::string decodeUtf16Bytes (std::string_view bytes, bool isBigEndian)
{
    std::u16string units;
    for (; bytes.size() >= 2; bytes.remove_prefix (2))
        units.push_back (static_cast<char16_t> (isBigEndian ? juce::ByteOrder::bigEndianShort (bytes.data())
                                                            : juce::ByteOrder::littleEndianShort (bytes.data())));
    return unicode::fromUtf16 (units);
}
} // namespace

String::String (const char* latin1, std::size_t maxBytes)
{
    std::string utf8;
    for (const char byte : upToNul (latin1, maxBytes))
        unicode::append (utf8, static_cast<unsigned char> (byte));
    *this = fromUTF8 (utf8);
}

String::String (const char16_t* utf16, std::size_t maxUnits)
    : String (fromUTF8 (unicode::fromUtf16 (upToNul (utf16, maxUnits))))
{}

String::String (CharPointer_UTF8 start, CharPointer_UTF8 end)
    : String (fromUTF8 ({ start.getAddress(), end.getAddress() }))
{}

String String::fromUTF8 (std::string_view bytes)
{
    String text;
    bytes = bytes.substr (0, bytes.find ('\0'));
    if (!bytes.empty())
        text.block = std::make_shared<const std::string> (bytes);
    return text;
}

String String::fromUTF8 (const char* bytes, int length)
{
    return fromUTF8 (upToNul (bytes, length < 0 ? npos : static_cast<std::size_t> (length)));
}

String String::charToString (char32_t codePoint)
{
    std::string utf8;
    unicode::append (utf8, codePoint);
    return fromUTF8 (utf8);
}

String String::createStringFromData (const void* data, std::size_t size)
{
    constexpr std::string_view bigEndianMark = "\xfe\xff", littleEndianMark = "\xff\xfe", utf8Mark = "\xef\xbb\xbf";
    const std::string_view bytes (static_cast<const char*> (data), data != nullptr ? size : 0);

    if (bytes.size() == 1)
        return String (bytes.data(), 1);
    if (bytes.starts_with (bigEndianMark) || bytes.starts_with (littleEndianMark))
        return fromUTF8 (decodeUtf16Bytes (bytes.substr (bigEndianMark.size()), bytes.starts_with (bigEndianMark)));
    return fromUTF8 (bytes.substr (bytes.starts_with (utf8Mark) ? utf8Mark.size() : 0));
}

String String::hexDigitsOf (std::uint64_t number)
{
    std::array<char, 2 * sizeof number> digits {};
    return fromUTF8 ({ digits.data(), std::to_chars (digits.data(), digits.data() + digits.size(), number, 16).ptr });
}

juce::String String::toJuceString() const
{
    return readUntrustedText (toRawUTF8());
}

std::u16string String::toUTF16() const
{
    return unicode::toUtf16 (view());
}

std::size_t String::copyToUTF16 (char16_t* buffer, std::size_t bufferBytes) const
{
    const auto units = toUTF16();
    const auto room = bufferBytes / sizeof (char16_t);
    if (buffer == nullptr)
        return (units.size() + 1) * sizeof (char16_t);
    if (room == 0)
        return 0;

    auto count = std::min (units.size(), room - 1);
    if (const bool splitsPair = count > 0 && (units[count] & 0xfc00) == 0xdc00; splitsPair)
        --count;
    buffer[units.copy (buffer, count)] = 0;
    return (count + 1) * sizeof (char16_t);
}

std::int64_t String::getLargeIntValue() const noexcept
{
    return std::strtoll (toRawUTF8(), nullptr, 10);
}

std::int64_t String::getHexValue64() const noexcept
{
    std::uint64_t value = 0;
    for (const char byte : view())
        if (const int digit = unicode::hexDigitValue (static_cast<unsigned char> (byte)); digit >= 0)
            value = value * 16 + static_cast<unsigned> (digit);
    return static_cast<std::int64_t> (value);
}

int String::length() const noexcept
{
    int count = 0;
    for (auto rest = view(); !rest.empty(); unicode::takeFirst (rest))
        ++count;
    return count;
}

char32_t String::operator[] (int index) const noexcept
{
    auto rest = unicode::skip (view(), index);
    return index < 0 || rest.empty() ? 0 : unicode::takeFirst (rest);
}

int String::compare (const char* utf8) const noexcept
{
    if (utf8 == toRawUTF8())
        return 0;

    auto mine = view(), theirs = upToNul (utf8, npos);
    while (!mine.empty() && !theirs.empty())
        if (const auto a = unicode::takeFirst (mine), b = unicode::takeFirst (theirs); a != b)
            return a < b ? -1 : 1;
    return int { theirs.empty() } - int { mine.empty() };
}

int String::compareIgnoreCase (const String& other) const noexcept
{
    const auto fold = [] (unsigned char byte) { return byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte; };
    const auto isBefore = [&] (const String& a, const String& b)
    { return std::ranges::lexicographical_compare (a.view(), b.view(), {}, fold, fold); };
    return int { isBefore (other, *this) } - int { isBefore (*this, other) };
}

bool String::startsWithIgnoreCase (const String& other) const noexcept
{
    return matchPrefix (view(), other.view(), true).has_value();
}

String::Match String::find (int start, const String& part, bool ignoreCase) const noexcept
{
    int index = std::max (start, 0);
    for (auto rest = unicode::skip (view(), index);; unicode::takeFirst (rest), ++index)
    {
        const auto offset = view().size() - rest.size();
        if (const auto matched = matchPrefix (rest, part.view(), ignoreCase))
            return { index, offset, offset + *matched };
        if (rest.empty())
            return {};
    }
}

int String::indexOfChar (int start, char32_t character) const
{
    return toIndex (unicode::decode (view()).find (character, static_cast<std::size_t> (std::max (start, 0))));
}

int String::lastIndexOfChar (char32_t character) const
{
    return toIndex (unicode::decode (view()).rfind (character));
}

bool String::containsOnly (const String& characters) const
{
    return unicode::decode (view()).find_first_not_of (unicode::decode (characters.view())) == npos;
}

bool String::containsNonWhitespace() const noexcept
{
    return view().find_first_not_of (unicode::whitespace) != npos;
}

bool String::matchesWildcard (const String& pattern, bool ignoreCase) const
{
    const auto text = unicode::decode ((ignoreCase ? toLowerCase() : *this).view());
    const auto wild = unicode::decode ((ignoreCase ? pattern.toLowerCase() : pattern).view());

    // On a mismatch only the latest "*" needs to take one more character, which keeps the cost quadratic at worst.
    std::size_t t = 0, w = 0, afterStar = npos, starEnd = 0;
    while (t < text.size())
    {
        if (w < wild.size() && wild[w] == '*')
        {
            afterStar = ++w;
            starEnd = t;
        }
        else if (w < wild.size() && (wild[w] == '?' || wild[w] == text[t]))
        {
            ++w;
            ++t;
        }
        else if (afterStar != npos)
        {
            w = afterStar;
            t = ++starEnd;
        }
        else
        {
            return false;
        }
    }
    return wild.find_first_not_of ('*', w) == npos;
}

String& String::operator+= (const String& other)
{
    if (other.isNotEmpty())
        block = isEmpty() ? other.block : std::make_shared<const std::string> (*block + *other.block);
    return *this;
}

String String::substring (int start) const
{
    return derived (unicode::skip (view(), start));
}

String String::substring (int start, int end) const
{
    start = std::max (start, 0);
    if (end <= start)
        return {};

    const auto rest = unicode::skip (view(), start);
    return derived (rest.substr (0, rest.size() - unicode::skip (rest, end - start).size()));
}

String String::fromFirstOccurrenceOf (const String& part, bool includePart, bool ignoreCase) const
{
    const auto match = find (0, part, ignoreCase);
    return match.index < 0 ? String() : derived (view().substr (includePart ? match.begin : match.end));
}

String String::upToFirstOccurrenceOf (const String& part, bool includePart, bool ignoreCase) const
{
    const auto match = find (0, part, ignoreCase);
    return match.index < 0 ? *this : derived (view().substr (0, includePart ? match.end : match.begin));
}

String String::replace (const String& target, const String& replacement, bool ignoreCase) const
{
    if (target.isEmpty())
        return *this;

    std::string result;
    for (auto rest = view(); !rest.empty();)
    {
        const auto matched = matchPrefix (rest, target.view(), ignoreCase);
        const auto consumed = matched.value_or (rest.size() - unicode::skip (rest, 1).size());
        result += matched ? replacement.view() : rest.substr (0, consumed);
        rest.remove_prefix (consumed);
    }
    return derived (result);
}

String String::replaceCharacter (char32_t character, char32_t replacement) const
{
    return derived (mapCharacters (view(), [=] (char32_t c) { return c == character ? replacement : c; }));
}

String String::replaceSection (int start, int count, const String& replacement) const
{
    return substring (0, start) + replacement + substring (start).substring (count);
}

String String::toLowerCase() const
{
    return derived (mapCharacters (view(), platform::toLowerCase));
}

String String::toUpperCase() const
{
    return derived (mapCharacters (view(), platform::toUpperCase));
}

String String::trim() const
{
    const auto kept = view().substr (0, view().find_last_not_of (unicode::whitespace) + 1);
    return kept.empty() ? String() : derived (kept.substr (kept.find_first_not_of (unicode::whitespace)));
}

String String::trimCharactersAtEnd (const String& characters) const
{
    return substring (0, toIndex (unicode::decode (view()).find_last_not_of (unicode::decode (characters.view()))) + 1);
}

String String::paddedLeft (char32_t padding, int minimumLength) const
{
    std::string prefix;
    for (int count = length(); padding != 0 && count < minimumLength; ++count)
        unicode::append (prefix, padding);
    return fromUTF8 (prefix) + *this;
}

std::ostream& operator<< (std::ostream& stream, const String& text)
{
    return stream << text.view();
}
} // namespace basekit
