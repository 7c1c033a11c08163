/*
 * Checks the big integers, the RSA transform, number text, random numbers and time against outside
 * references: a Python script, RapidJSON, JUCE and values worked out by hand. The BigInteger
 * methods under test change their object in place, so a helper runs each on a copy and hands that
 * back, which lets one expression hold a whole case. Expected values are mostly hexadecimal text,
 * read by the same parser that the text tests check against plain integers.
 */
#include "core/numbers/BigInteger.h"
#include "core/numbers/NumberText.h"
#include "core/numbers/Random.h"
#include "core/time/Time.h"
#include "support/Folders.h"

#include <gmock/gmock.h>
#include <rapidjson/internal/dtoa.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <future>
#include <random>

using namespace basekit;
using namespace testing;
using miniwl::doubleToShortestString;

namespace
{
// Text is read as hexadecimal unless a base is given, so parsed ("11") is 17.
BigInteger parsed (const String& text, int base = 16)
{
    BigInteger value;
    value.parseString (text, base);
    return value;
}

// Runs a method that changes its object on a copy and returns the copy, so the caller's value
// stays as it was. The arguments are passed on as lvalues, not forwarded: an output parameter such
// as the remainder of divideBy therefore writes into the caller's own variable.
template <typename Operation, typename... Args>
BigInteger after (BigInteger value, Operation operation, Args&&... args)
{
    std::invoke (operation, value, args...);
    return value;
}

BigInteger magnitude (const BigInteger& value)
{
    return value.isNegative() ? 0 - value : value;
}

/** RapidJSON 1.1 leaves out Grisu2's last rounding step once nine or more digits follow the point of the scaled
    value; its text then has the digits of the upper end of the interval. */
bool rapidJsonRounds (double value)
{
    using namespace rapidjson::internal;
    // Repeats the first step of Grisu2, which picks its power of ten from the exponent of the
    // upper boundary. Grisu2 then adds the position of its last digit to that power's exponent, so
    // the difference of the two exponents is the number of digits after the point. Callers pass
    // magnitudes only.
    DiyFp lower, upper;
    DiyFp (value).NormalizedBoundaries (&lower, &upper);
    int scaleExponent = 0, digitsExponent = 0, numDigits = 0;
    GetCachedPower (upper.e, &scaleExponent);
    std::array<char, 32> digits;
    Grisu2 (value, digits.data(), &numDigits, &digitsExponent);
    return scaleExponent - digitsExponent < 9;
}

std::string writtenByRapidJson (double value)
{
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> (text).Double (value);
    return text.GetString();
}
} // namespace

TEST (BigInteger, AgreesWithPython)
{
    // The script prints a line for each pair of numbers. The trim keeps the final newline from
    // counting as an empty line, and the fixed count catches a script that fails or stops early,
    // which would otherwise leave the loop with little or nothing to compare.
    juce::ChildProcess python;
    ASSERT_TRUE (python.start (
        juce::StringArray { "python3", juce::String (test::sourcePath ("tests/core/fixtures/big_integers.py")) }));
    const auto lines = juce::StringArray::fromLines (python.readAllProcessOutput().trim());
    ASSERT_EQ (lines.size(), 1504);

    for (const auto& line : lines)
    {
        // Columns 0 and 1 are the operands, 2 to 11 the results in the order of the list below,
        // all in hexadecimal, and 12 is the first operand in decimal.
        const auto columns = juce::StringArray::fromTokens (line, false);
        const auto a = parsed (columns[0]), b = parsed (columns[1]);
        BigInteger remainder;
        const auto quotient = after (a, &BigInteger::divideBy, b, remainder);

        juce::StringArray ours;
        for (const auto& value :
             { a, b, a + b, a - b, a * b, quotient, remainder, a.findGreatestCommonDivisor (b),
               after (a, &BigInteger::shiftLeft, 45, 0), after (magnitude (a), &BigInteger::shiftRight, 45, 0),
               after (magnitude (a), &BigInteger::exponentModulo, 65537, magnitude (b)),
               after (a, &BigInteger::inverseModulo, magnitude (b)) })
            ours.add (value.toString (16).toJuceString());
        ours.add (a.toString (10).toJuceString());

        // Comparing the whole line as text also checks the form: the case of the digits, the place
        // of the minus sign and the absence of leading zeros.
        ASSERT_EQ (ours.joinIntoString (" "), line);
        ASSERT_EQ (parsed (columns[12], 10), a);
        // Column 3 is a - b, so its minus sign says whether a is the smaller.
        ASSERT_EQ (a < b, columns[3].startsWithChar ('-'));
    }
}

TEST (BigInteger, HandlesLargeExponentsEvenValuesNeighboursAndZero)
{
    const auto power = after (1, &BigInteger::shiftLeft, 80, 0);
    // 2^13 is 8192, or 744 * 11 + 8. The inverse in the next line is 6, as 2 * 6 is 12, one more
    // than 11. A negative modulus has no inverse here and gives 0.
    EXPECT_EQ (after (2, &BigInteger::exponentModulo, 13, 11), 8);
    EXPECT_EQ (after (2, &BigInteger::inverseModulo, 11), 6);
    EXPECT_EQ (after (3, &BigInteger::inverseModulo, -11), 0);
    EXPECT_EQ (power.findGreatestCommonDivisor (power - 1), 1);

    // Starts at 5 to show that a division by zero clears the remainder as well as the quotient.
    BigInteger remainder = 5;
    EXPECT_EQ (after (7, &BigInteger::divideBy, 0, remainder), 0);
    EXPECT_EQ (remainder, 0);
    EXPECT_FALSE ((BigInteger (-3) + 3).isNegative());
}

TEST (BigInteger, ConvertsTextAndBytes)
{
    // Leading spaces are skipped, and so is the underscore below. The 8 is no octal digit and adds
    // nothing, which leaves 1 * 8 + 7 = 15. A base of 7 is not supported and gives 0.
    EXPECT_EQ (parsed ("  -5a"), -90);
    EXPECT_EQ (parsed ("1_000", 10), 1000);
    EXPECT_EQ (parsed ("178", 8), 15);
    EXPECT_EQ (parsed ("12", 7), 0);
    EXPECT_EQ (BigInteger (-5).toString (2, 4), "-0101");
    EXPECT_EQ (BigInteger().toString (10, 0), "");
    // The magnitude of INT_MIN, 2^31, does not fit an int, so it must not be negated as one.
    EXPECT_EQ (BigInteger (INT_MIN).toString (8), "-20000000000");

    // The lowest byte comes first and the sign is not stored: -0xff00001234 gives these bytes, and
    // loading them over -1 gives the positive value. The explicit length keeps the zero bytes from
    // ending the block.
    const MemoryBlock bytes ("\x34\x12\0\0\xff", 5);
    EXPECT_EQ (parsed ("-ff00001234").toMemoryBlock(), bytes);
    EXPECT_EQ (after (-1, &BigInteger::loadFromMemoryBlock, bytes), parsed ("ff00001234"));
    EXPECT_TRUE (BigInteger().toMemoryBlock().isEmpty());
}

TEST (BigInteger, EditsBitsAcrossWords)
{
    BigInteger value;
    // Only the low 8 bits of 0x1a7 are taken. 0xa7 lands on bits 28 to 35, across the border of
    // two 32-bit words, and sets bits 28, 29, 30, 33 and 35.
    value.setBitRangeAsInt (28, 8, 0x1a7);
    EXPECT_EQ (value, parsed ("a70000000"));
    EXPECT_EQ (value.getBitRangeAsInt (24, 99), 0xa70u);
    EXPECT_EQ (value.countNumberOfSetBits(), 5);
    EXPECT_EQ (value.findNextSetBit (31), 33);
    EXPECT_EQ (value.findNextSetBit (36), -1);
    EXPECT_EQ (value.findNextClearBit (28), 31);
    // The upper word cancels to zero, so the search for the highest bit has to go on into the
    // lower word.
    value ^= parsed ("a00000001");
    EXPECT_EQ (value.getHighestBit(), 30);

    // Bits below the start bit stay: the low digit c is kept while 0xab moves from bit 4 to bit
    // 12. Shifting right by 4 instead drops the b.
    EXPECT_EQ (after (0xabc, &BigInteger::shiftLeft, 8, 4), 0xab00c);
    EXPECT_EQ (after (0xabc, &BigInteger::shiftRight, 4, 4), 0xac);
}

TEST (RSAKey, TransformsDigitsAndReversesTheirOrder)
{
    // The textbook key 17 modulo 3233 turns 65 into 2790 and 123 into 855.
    const RSAKey key ("11,ca1");
    // In base 3233 the digits are 65 and 123. The low digit is transformed first and its result,
    // 855, becomes the high digit.
    BigInteger value = 65 * 3233 + 123;
    EXPECT_TRUE (key.applyToValue (value));
    EXPECT_EQ (value, 855 * 3233 + 2790);

    // A missing modulus, a zero exponent, a modulus of 1 and a negative value are each refused,
    // and the value is set to zero.
    for (auto [text, input] :
         { std::pair<const char*, BigInteger> { "11", 5 }, { "0,ca1", 5 }, { "11,1", 5 }, { "11,ca1", -5 } })
    {
        EXPECT_FALSE (RSAKey (text).applyToValue (input));
        EXPECT_TRUE (input.isZero());
    }
}

TEST (NumberText, LaysOutDigits)
{
    // A whole number keeps a ".0", and zero loses its sign. The layout changes to an exponent
    // between 1e20 and 1e21 and below 1e-6.
    const std::pair<double, const char*> cases[] {
        { 0.0, "0.0" },
        { -0.0, "0.0" },
        { 0.1, "0.1" },
        { 100.0, "100.0" },
        { -2.5, "-2.5" },
        { 1e21, "1e21" },
        { 1e20, "100000000000000000000.0" },
        { 1.5e-7, "1.5e-7" },
        { 1e-6, "0.000001" },
        { 1234e30, "1.234e33" },
        { 0.1 + 0.2, "0.30000000000000004" },
        { 5e-324, "5e-324" },
        { -DBL_MAX, "-1.7976931348623157e308" },
        { DBL_MIN, "2.2250738585072014e-308" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ (doubleToShortestString (value), text);
}

TEST (NumberText, AMillionDoublesReadBackExactlyAndHaveTheDigitsOfGrisu2)
{
    std::mt19937_64 bits (1);
    for (int i = 0; i < 1'000'000; ++i)
    {
        // The first 2000 values are the powers of two from 2^-1000 to 2^999, where the next double
        // below is nearer than the next above. The others are random bit patterns, from a fixed
        // seed so that a failure can be repeated.
        const auto value = i < 2000 ? std::ldexp (1.0, i - 1000) : std::bit_cast<double> (bits());
        if (!std::isfinite (value))
            continue;

        const auto text = doubleToShortestString (value).toStdString();
        ASSERT_EQ (miniwl::textToDouble (text.c_str()), value) << text;

        const auto ours = text.substr (value < 0 ? 1 : 0), theirs = writtenByRapidJson (std::abs (value));
        if (rapidJsonRounds (std::abs (value)))
        {
            ASSERT_EQ (ours, theirs);
        }
        else
        {
            // With equal lengths, comparing the texts character by character compares their
            // digits.
            ASSERT_EQ (ours.size(), theirs.size()) << ours;
            ASSERT_LE (ours, theirs) << "rounding only ever lowers the last digit";
        }
    }
}

TEST (Random, FollowsItsSequence)
{
    Random random (0);
    for (const int expected : { 0, 4232237, 178803790, 758674372 })
        EXPECT_EQ (random.nextInt(), expected);

    // Seed 11 continues the sequence of seed 0 from its second number. 4232237 is below 2^24, so
    // the float holds it exactly.
    random.setSeed (11);
    EXPECT_EQ (random.nextFloat(), 4232237 * 0x1p-32f);
    EXPECT_EQ (random.nextInt (1000), 41); // 178803790 / 2^32 is 0.0416.

    random.setSeed (11);
    BigInteger value = 5;
    // Fills bits 31 to 64: the first draw decides bit 31, the second fills the word from bit 32,
    // the third decides bit 64. The 5 below stays.
    random.fillBitsRandomly (value, 31, 34);
    EXPECT_EQ (value, parsed ("0aa8544e00000005")); // A clear bit, the word 178803790, a clear bit.
}

TEST (RandomThreads, GeneratorsSeededTogetherDiffer)
{
    const auto draw = [] { return std::pair { Random::getSystemRandom().getSeed(), MersenneTwister64::next() }; };
    // The other thread has finished before this one draws, so the test is about seeding and not
    // about a race.
    const auto theirs = std::async (std::launch::async, draw).get(), ours = draw();
    EXPECT_NE (theirs.first, ours.first);
    EXPECT_NE (theirs.second, ours.second);
}

TEST (Time, CountsWholeMilliseconds)
{
    Time time (2500);
    EXPECT_EQ ((time - Time (1000)).inSeconds(), 1.5);
    // 0.0019 seconds are 1.9 milliseconds, cut to 1 and not rounded to 2.
    EXPECT_EQ ((time += RelativeTime (0.0019)).toMilliseconds(), 2501);
    EXPECT_NEAR (static_cast<double> (Time::currentTimeMillis() - juce::Time::currentTimeMillis()), 0.0, 60'000.0);
}
