#pragma once

#include <juce_core/juce_core.h>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace basekit
{
/** Marks a pointer as UTF-8 text. */
using CharPointer_UTF8 = juce::CharPointer_UTF8;

/** UTF-8 text for paths, addresses and small files. Copies share one immutable block, and different copies may be
    used on different threads. The empty string holds no block.

    Lengths and indexes count code points, and finding one walks the text; a search gives -1 when it finds nothing.
    A text ends at its first NUL.
*/
class String
{
public:
    String() noexcept = default;

    /** Reads Latin-1: each byte is one code point. For UTF-8, such as paths from the system, use fromUTF8(). */
    String (const char* latin1, std::size_t maxBytes = std::string_view::npos);
    String (const char16_t* utf16, std::size_t maxUnits = std::string_view::npos);
    String (CharPointer_UTF8 utf8) : String (fromUTF8 (utf8.getAddress(), -1)) {}
    String (CharPointer_UTF8 start, CharPointer_UTF8 end);
    String (const juce::String& other) : String (other.toUTF8()) {}

    /** Decimal digits. */
    template <std::integral Integer>
    requires (sizeof (Integer) >= sizeof (int) && !std::same_as<Integer, char32_t>) explicit String (Integer number)
        : String (fromUTF8 (std::to_string (number)))
    {}

    static String fromUTF8 (std::string_view bytes);

    /** A negative length reaches to the NUL. */
    static String fromUTF8 (const char* bytes, int length);
    static String charToString (char32_t codePoint);

    /** The contents of a text file: UTF-16 after a byte-order mark of either order, otherwise UTF-8. */
    static String createStringFromData (const void* data, std::size_t size);

    /** The value taken as unsigned, in lower case and without leading zeros. */
    template <std::integral Integer>
    static String toHexString (Integer number)
    {
        return hexDigitsOf (static_cast<std::make_unsigned_t<Integer>> (number));
    }

    /** Valid until this string changes or dies. */
    const char* toRawUTF8() const noexcept { return block != nullptr ? block->c_str() : ""; }
    std::string_view view() const noexcept { return block != nullptr ? *block : std::string_view (""); }

    std::string toStdString() const { return std::string (view()); }
    juce::String toJuceString() const;
    std::u16string toUTF16() const;

    /** Writes the whole code points that fit and a NUL, and returns the bytes written; for a null buffer, the bytes
        that it needs. */
    std::size_t copyToUTF16 (char16_t* buffer, std::size_t bufferBytes) const;

    /** The leading decimal number, after any white space, or 0. */
    int getIntValue() const noexcept { return static_cast<int> (getLargeIntValue()); }
    std::int64_t getLargeIntValue() const noexcept;

    /** Skips every character that is not a hexadecimal digit. */
    std::int64_t getHexValue64() const noexcept;

    bool isEmpty() const noexcept { return block == nullptr; }
    bool isNotEmpty() const noexcept { return !isEmpty(); }
    int length() const noexcept;
    std::size_t getNumBytesAsUTF8() const noexcept { return view().size(); }

    /** 0 outside the text. */
    char32_t operator[] (int index) const noexcept;
    char32_t getLastCharacter() const noexcept { return (*this)[length() - 1]; }

    /** -1, 0 or 1, by code points. Here, and on either side of an operator, a C string is read as UTF-8. */
    int compare (const String& other) const noexcept { return compare (other.toRawUTF8()); }
    int compare (const char* utf8) const noexcept;
    bool operator== (const String& other) const noexcept { return compare (other) == 0; }
    bool operator== (const char* utf8) const noexcept { return compare (utf8) == 0; }
    bool operator<(const String& other) const noexcept { return compare (other) < 0; }

    /** These two fold ASCII letters only. */
    int compareIgnoreCase (const String& other) const noexcept;
    bool equalsIgnoreCase (const String& other) const noexcept { return compareIgnoreCase (other) == 0; }

    bool startsWith (const String& other) const noexcept { return view().starts_with (other.view()); }
    bool startsWithIgnoreCase (const String& other) const noexcept;
    bool startsWithChar (char32_t character) const noexcept { return (*this)[0] == character; }
    bool endsWithChar (char32_t character) const noexcept { return getLastCharacter() == character; }

    /** An empty text is found at 0, but never when a start is given. */
    int indexOf (const String& other) const noexcept { return find (0, other, false).index; }
    int indexOf (int start, const String& other) const noexcept
    {
        return other.isEmpty() ? -1 : find (start, other, false).index;
    }
    int indexOfIgnoreCase (const String& other) const noexcept { return find (0, other, true).index; }
    int indexOfChar (char32_t character) const { return indexOfChar (0, character); }
    int indexOfChar (int start, char32_t character) const;
    int lastIndexOfChar (char32_t character) const;

    bool contains (const String& other) const noexcept { return indexOf (other) >= 0; }
    bool containsChar (char32_t character) const { return indexOfChar (character) >= 0; }
    bool containsOnly (const String& characters) const;
    bool containsNonWhitespace() const noexcept;

    /** "*" matches any run of characters, "?" any one. */
    bool matchesWildcard (const String& pattern, bool ignoreCase) const;

    String& operator+= (const String& other);
    String& operator+= (const char* utf8) { return *this += fromUTF8 (utf8, -1); }
    String& operator+= (char byte) { return *this += fromUTF8 (&byte, 1); }
    String& operator+= (char32_t codePoint) { return *this += charToString (codePoint); }
    String& operator+= (int number) { return *this += String (number); }

    friend String operator+ (String left, const String& right) { return left += right; }
    friend String operator+ (String left, const char* utf8) { return left += utf8; }
    friend String operator+ (const char* utf8, const String& right) { return fromUTF8 (utf8, -1) += right; }

    /** The range is cut to the text. */
    String substring (int start) const;
    String substring (int start, int end) const;
    String dropLastCharacters (int count) const { return substring (0, length() - std::max (count, 0)); }

    /** When `part` is not found, the first gives nothing and the second everything. */
    String fromFirstOccurrenceOf (const String& part, bool includePart, bool ignoreCase) const;
    String upToFirstOccurrenceOf (const String& part, bool includePart, bool ignoreCase) const;

    /** The search goes on behind each replacement. */
    String replace (const String& target, const String& replacement, bool ignoreCase = false) const;
    String replaceCharacter (char32_t character, char32_t replacement) const;
    String replaceSection (int start, int count, const String& replacement) const;

    String toLowerCase() const;
    String toUpperCase() const;
    String trim() const;
    String trimCharactersAtEnd (const String& characters) const;
    String paddedLeft (char32_t padding, int minimumLength) const;

    void clear() noexcept { block.reset(); }
    void swapWith (String& other) noexcept { block.swap (other.block); }

private:
    /** Where a search succeeded: its index in code points, and its range in bytes. */
    struct Match
    {
        int index = -1;
        std::size_t begin = 0, end = 0;
    };

    static String hexDigitsOf (std::uint64_t number);
    Match find (int start, const String& part, bool ignoreCase) const noexcept;

    /** A string of these bytes, which shares this one's block if they are the same. */
    String derived (std::string_view bytes) const { return bytes == view() ? *this : fromUTF8 (bytes); }

    std::shared_ptr<const std::string> block;
};

std::ostream& operator<< (std::ostream& stream, const String& text);
} // namespace basekit
