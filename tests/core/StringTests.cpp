/*
 * Pins down how text is decoded, indexed, edited, compared and converted. Strings hold UTF-8 but
 * count in code points, so most tests use one sample with characters of one to four bytes, where
 * an index in bytes or UTF-16 units would give a different answer. Bytes come in by several doors
 * with rules of their own: the plain constructor reads Latin-1, appending takes UTF-8, stored data
 * is judged by its byte order mark, and untrusted text is sorted out sequence by sequence. Lists
 * of strings come last.
 */
#include "core/streams/MemoryOutputStream.h"
#include "core/text/String.h"
#include "core/text/UntrustedText.h"

#include "core/text/StringArray.h"

#include <gmock/gmock.h>

#include <thread>

using basekit::String;
using basekit::StringArray;
using namespace testing;
using namespace std::string_view_literals;

namespace
{
/** One character each of one, two, three and four bytes, and a "z". */
const auto mixed = String::fromUTF8 ("aé€🎸z");
} // namespace

TEST (UntrustedText, KeepsUtf8AndReadsEveryOtherByteAsLatin1)
{
    // Valid sequences stay as they are, and a byte outside one becomes the code point of the same
    // number: 0xf6 turns into U+00F6, "ö". The text ends at the first zero byte.
    const std::pair<std::string_view, std::string> cases[] {
        { "", "" },
        { std::string_view ("ab\0c", 4), "ab" },
        { "Grön 4×12 🎸", "Grön 4×12 🎸" },
        { "Gr\xf6n ×", "Grön ×" },
        { "\x80tail", "\u0080tail" },      // A continuation without a start.
        { "\xc0\x80tail", "À\u0080tail" }, // An overlong zero.
        { "x\xe2\xa9", "xâ©" },            // Cut short.
        { "\xf7\xbf\xbf\xbf", "÷¿¿¿" },    // Beyond the last code point.
    };
    for (const auto& [bytes, expected] : cases)
        EXPECT_EQ (basekit::readUntrustedText (bytes).toStdString(), expected);
}

TEST (String, ConstructsFromLatin1ButAppendsUtf8)
{
    // The constructor takes the byte for the Latin-1 "é" and stores its two UTF-8 bytes.
    // Appending, below, copies the byte unchanged, even though it is not valid UTF-8 alone.
    EXPECT_EQ (String ("\xe9").view(), "\xc3\xa9");
    EXPECT_EQ (String ("abc", 2), "ab");
    EXPECT_EQ ((String() + "\xe9").view(), "\xe9");
    EXPECT_EQ (("\xe9" + String ("x")).view(), "\xe9x");
    EXPECT_EQ (String (u"aé€🎸z"), mixed);
    EXPECT_EQ (String (mixed.toJuceString()), mixed);
    EXPECT_TRUE (String (static_cast<const char*> (nullptr)).isEmpty());
}

TEST (String, CountsInCodePoints)
{
    EXPECT_EQ (mixed.length(), 5);
    EXPECT_EQ (mixed[3], U'🎸');
    // An index outside the text, on either side, reads as 0.
    EXPECT_EQ (mixed[-1], 0u);
    EXPECT_EQ (mixed[9], 0u);
    EXPECT_EQ (mixed.dropLastCharacters (1).getLastCharacter(), U'🎸');
    EXPECT_EQ (mixed.indexOf ("z"), 4);
    // The start index comes first. The "€" stands at 2, before the start, so it is not found. An
    // empty text is found at 0 only when no start is given.
    EXPECT_EQ (mixed.indexOf (3, u"€"), -1);
    EXPECT_EQ (mixed.indexOf (""), 0);
    EXPECT_EQ (mixed.indexOf (2, ""), -1);
    EXPECT_EQ (mixed.indexOfIgnoreCase (u"É€"), 1);
    // The second copy begins at 5, which puts its "€" at 7 and its "é" at 6.
    EXPECT_EQ ((mixed + mixed).lastIndexOfChar (U'€'), 7);
    EXPECT_EQ ((mixed + mixed).indexOfChar (2, U'é'), 6);
    EXPECT_EQ (String::fromUTF8 ("\xf0\x9f").length(), 1) << "a cut-off sequence ends with the text";
}

TEST (String, BuildsNewStrings)
{
    // Positions outside the text are clamped: a start of -3 counts as 0, and a section replaced at
    // 9 is appended. When the searched text is missing, the part from it is empty while the part
    // up to it is everything. Replacing goes on behind the inserted text, so "aaaa" becomes "aa"
    // and not "a", and putting "xx" for "x" comes to an end.
    const std::pair<String, const char*> cases[] {
        { mixed.substring (-3, 2), "aé" },
        { mixed.substring (3, 3), "" },
        { mixed.substring (9), "" },
        { mixed.replaceSection (1, 2, "-"), "a-🎸z" },
        { mixed.replaceSection (9, 1, "!"), "aé€🎸z!" },
        { mixed.replaceCharacter (U'🎸', U'ü'), "aé€üz" },
        { mixed.toUpperCase(), "AÉ€🎸Z" },
        { mixed.toUpperCase().toLowerCase(), "aé€🎸z" },
        { mixed.fromFirstOccurrenceOf (u"É", false, true), "€🎸z" },
        { mixed.fromFirstOccurrenceOf (u"É", true, false), "" },
        { mixed.upToFirstOccurrenceOf (u"€", true, false), "aé€" },
        { mixed.upToFirstOccurrenceOf ("?", false, false), "aé€🎸z" },
        { mixed.trimCharactersAtEnd (u"z🎸a"), "aé€" },
        { mixed.paddedLeft ('0', 7), "00aé€🎸z" },
        { String ("aaaa").replace ("aa", "a"), "aa" },
        { String ("aXbx").replace ("x", "xx", true), "axxbxx" },
        { String ("ab").replace ("", "x"), "ab" },
        { String ("\t a b\r\n").trim(), "a b" },
        { String (" \n").trim(), "" },
        { String (INT_MIN), "-2147483648" },
        { String (UINT64_MAX), "18446744073709551615" },
        { String::toHexString (-1), "ffffffff" },
        { String::toHexString (0), "0" },
    };
    for (const auto& [built, expected] : cases)
        EXPECT_EQ (built.view(), expected);

    // This compares the addresses, not the characters.
    EXPECT_EQ (mixed.substring (0, 99).toRawUTF8(), mixed.toRawUTF8()) << "an unchanged text shares its block";
}

TEST (String, ComparesAndParses)
{
    // The result is exactly -1 or 1, not just a negative or positive number, and a text sorts
    // after its own beginning.
    EXPECT_EQ (String ("abc").compare ("abd"), -1);
    EXPECT_EQ (String ("abc").compare ("ab"), 1);
    EXPECT_EQ (String ("ab").compare ("abc"), -1);
    EXPECT_EQ (String ("ABC").compareIgnoreCase ("abd"), -1);
    EXPECT_TRUE (mixed.startsWithIgnoreCase (u"AÉ"));
    EXPECT_TRUE (String ("2020").containsOnly ("012"));
    EXPECT_FALSE (String ("2030").containsOnly ("012"));
    // Leading spaces are skipped and the number ends at the first character that is no digit.
    EXPECT_EQ (String (" -12x3").getIntValue(), -12);
    EXPECT_EQ (String ("1798304400123").getLargeIntValue(), 1798304400123);
    EXPECT_EQ (String ("0x1F").getHexValue64(), 31);
}

TEST (String, MatchesWildcards)
{
    // A star matches any run of characters, even none, and a question mark exactly one code point,
    // so the four-byte character needs just one.
    for (const auto* pattern : { u"*", u"a*z", u"a???z*", u"*É*🎸?", u"**z" })
        EXPECT_TRUE (mixed.matchesWildcard (pattern, true)) << String (pattern);
    for (const auto* pattern : { u"", u"a", u"a????z", u"*z?", u"*É*" })
        EXPECT_FALSE (mixed.matchesWildcard (pattern, false)) << String (pattern);
}

TEST (String, DecodesStoredText)
{
    // A byte order mark selects UTF-16 of either order or UTF-8 and is not part of the text.
    // Without one, the byte 0xe9 is read as Latin-1. In the second case the units d83c and dfb8
    // form one character, and the odd byte at the end is dropped. The sv suffix keeps the zero
    // bytes, at which a plain literal would end.
    const std::pair<std::string_view, const char*> cases[] {
        { "\xff\xfe\x41\0\x42\0"sv, "AB" },
        { "\xfe\xff\xd8\x3c\xdf\xb8\0\x41\x7f"sv, "🎸A" },
        { "\xef\xbb\xbf\x41", "A" },
        { "\xe9", "é" },
        { "\xff\xfe", "" },
    };
    for (const auto& [data, expected] : cases)
        EXPECT_EQ (String::createStringFromData (data.data(), data.size()).view(), expected);
}

TEST (String, CopiesOnlyWholeCharactersToUtf16)
{
    char16_t buffer[5];
    // Sizes are in bytes and include the closing zero: the text has six units, as the guitar takes
    // two, so 7 * 2 = 14. In a buffer of five units the guitar would leave no room for the zero,
    // so the copy stops before it, after 4 * 2 = 8 bytes.
    EXPECT_EQ (mixed.copyToUTF16 (nullptr, 0), 14u);
    EXPECT_EQ (mixed.copyToUTF16 (buffer, sizeof buffer), 8u);
    EXPECT_EQ (std::u16string (buffer), u"aé€");
}

TEST (String, DamagedTextBecomesWellFormedUtf16)
{
    // Expected units as Python's UTF-16 codec writes them, with U+FFFD for what Unicode cannot hold.
    const std::pair<std::string_view, std::u16string_view> cases[] {
        { "\xf4\x8f\xbf\xbf", u"\xdbff\xdfff" },
        { "\xf4\x90\x80\x80", u"\xfffd" },
        { "\xf7\xbf\xbf\xbfz", u"\xfffdz" },
        { "a\xc0"
          "b",
          u"a\xfffd"
          "b" },
    };
    for (const auto& [utf8, expected] : cases)
    {
        const auto text = String::fromUTF8 (utf8);
        EXPECT_EQ (text.toUTF16(), expected);

        // The same units must come back after the text is written to a stream and decoded from its
        // bytes.
        basekit::MemoryOutputStream stored;
        stored.writeText (text, true, true);
        EXPECT_EQ (String::createStringFromData (stored.view().data(), stored.view().size()).toUTF16(), expected);
    }
}

TEST (StringThreads, CopiesOfOneStringLiveOnDifferentThreads)
{
    // Each thread owns a copy, and equal addresses show that all copies share one block. Making
    // and dropping copies on two threads while the original is cleared puts the block's shared
    // ownership under strain.
    const auto copyOften = [] (String text)
    {
        for (int i = 0; i < 100'000; ++i)
            ASSERT_EQ (String (text).toRawUTF8(), text.toRawUTF8());
    };
    String shared ("shared");
    const std::jthread first (copyOften, shared), second (copyOften, shared);
    shared.clear();
}

TEST (StringArray, SplitsLinesAndTokens)
{
    StringArray lines;
    EXPECT_EQ (lines.addLines (""), 0);
    // "\r\n" counts as one line end, and the final "\n" starts a fourth, empty line.
    EXPECT_EQ (lines.addLines ("a\r\nb\rc\n"), 4);
    EXPECT_THAT (lines, ElementsAre ("a", "b", "c", ""));
    // A separator inside quotes does not split, the quotes stay in the token, and a different
    // quote inside them has no effect. Two separators in a row give an empty token.
    EXPECT_THAT (StringArray ("a,\"b,'c\";;d", ",;", "\"'"), ElementsAre ("a", "\"b,'c\"", "", "d"));
}

TEST (StringArray, JoinsTidiesAndSorts)
{
    StringArray list { "a ", "", "\t", "B", "A" };
    // The numbers are the first item and how many to join. A negative start counts as 0, and one
    // past the end gives an empty text.
    EXPECT_EQ (list.joinIntoString ("|", 1), "|\t|B|A");
    EXPECT_EQ (list.joinIntoString ("|", -1, 2), "a |");
    EXPECT_EQ (list.joinIntoString ("|", 9), "");
    EXPECT_EQ (list.indexOf ("b", true), 3);
    EXPECT_EQ (list.indexOf ("b", false), -1);

    // False removes only the strings of no length; true also removes those of nothing but white
    // space, here the tab.
    list.removeEmptyStrings (false);
    EXPECT_EQ (list.size(), 4);
    list.removeEmptyStrings (true);
    list.trim();
    // Capitals sort before small letters when case counts. Without case, "A" and "a" are equal, so
    // below only the last item is checked.
    list.sort (false);
    EXPECT_THAT (list, ElementsAre ("A", "B", "a"));
    list.sort (true);
    EXPECT_EQ (list.getLast(), "B");
}
