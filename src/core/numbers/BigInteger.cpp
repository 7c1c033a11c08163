#include "core/numbers/BigInteger.h"

#include "core/text/Unicode.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace basekit
{
namespace
{
using Word = std::uint32_t;
using Wide = std::uint64_t;
using Words = std::vector<Word>;

constexpr int wordBits = 32;
constexpr Wide radix = Wide { 1 } << wordBits;

bool isSupportedBase (int base) noexcept
{
    return base == 2 || base == 8 || base == 10 || base == 16;
}

Word wordAt (const Words& a, std::size_t index) noexcept
{
    return index < a.size() ? a[index] : 0;
}

void dropLeadingZeros (Words& a) noexcept
{
    while (!a.empty() && a.back() == 0)
        a.pop_back();
}

int compareMagnitudes (const Words& a, const Words& b) noexcept
{
    const auto order = a.size() != b.size()
                           ? a.size() <=> b.size()
                           : std::lexicographical_compare_three_way (a.rbegin(), a.rend(), b.rbegin(), b.rend());
    return int { order > 0 } - int { order < 0 }; // NOLINT(modernize-use-nullptr): an ordering against 0
}

/** a[offset...] += b * factor, over b's length and one more word. Returns the carry out of that word. */
bool addMultiple (Words& a, std::size_t offset, const Words& b, Word factor) noexcept
{
    Wide carry = 0;
    for (std::size_t i = 0; i <= b.size(); ++i)
    {
        carry += a[offset + i] + Wide { wordAt (b, i) } * factor;
        a[offset + i] = static_cast<Word> (carry);
        carry >>= wordBits;
    }
    return carry != 0;
}

/** a[offset...] -= b * factor, over `length` words. Returns whether that went below zero. */
bool subtractMultiple (Words& a, std::size_t offset, std::size_t length, const Words& b, Word factor) noexcept
{
    Wide owed = 0;
    for (std::size_t i = 0; i < length; ++i)
    {
        owed += Wide { wordAt (b, i) } * factor;
        const auto taken = static_cast<Word> (owed);
        owed = (owed >> wordBits) + (a[offset + i] < taken ? 1 : 0);
        a[offset + i] -= taken;
    }
    return owed != 0;
}

Words sum (Words a, Words b)
{
    b.resize (std::max (a.size(), b.size()));
    a.resize (b.size() + 1);
    addMultiple (a, 0, b, 1);
    dropLeadingZeros (a);
    return a;
}

Words difference (Words larger, const Words& smaller)
{
    subtractMultiple (larger, 0, larger.size(), smaller, 1);
    dropLeadingZeros (larger);
    return larger;
}

Words product (const Words& a, const Words& b)
{
    Words result (a.size() + b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        addMultiple (result, i, b, a[i]);
    dropLeadingZeros (result);
    return result;
}

/** a = a * factor + addend. */
void multiplyAndAdd (Words& a, Word factor, Word addend)
{
    Wide carry = addend;
    for (auto& word : a)
    {
        carry += Wide { word } * factor;
        word = static_cast<Word> (carry);
        carry >>= wordBits;
    }
    if (carry != 0)
        a.push_back (static_cast<Word> (carry));
}

/** a /= divisor. Returns the remainder. */
Word divideByWord (Words& a, Word divisor) noexcept
{
    Wide rest = 0;
    for (auto word = a.rbegin(); word != a.rend(); ++word)
    {
        rest = rest * radix + *word;
        *word = static_cast<Word> (rest / divisor);
        rest %= divisor;
    }
    dropLeadingZeros (a);
    return static_cast<Word> (rest);
}

/** Long division by words (Knuth's algorithm D). Returns the quotient and leaves the remainder in u. */
Words divide (Words& u, Words v)
{
    if (compareMagnitudes (u, v) < 0)
        return {};

    // With the divisor's top bit set, a digit estimated from the top words is at most two too large.
    const Word scale = Word { 1 } << std::countl_zero (v.back());
    const auto n = v.size(), dividendLength = u.size();
    multiplyAndAdd (v, scale, 0);
    multiplyAndAdd (u, scale, 0);
    u.resize (dividendLength + 1);

    Words q (u.size() - n);
    for (auto j = q.size(); j-- > 0;)
    {
        q[j] = static_cast<Word> (std::min ((u[j + n] * radix + u[j + n - 1]) / v.back(), radix - 1));
        for (bool overdrawn = subtractMultiple (u, j, n + 1, v, q[j]); overdrawn; --q[j])
            overdrawn = !addMultiple (u, j, v, 1);
    }
    divideByWord (u, scale);
    dropLeadingZeros (q);
    return q;
}

Words shiftedUp (Words a, std::size_t numBits)
{
    multiplyAndAdd (a, Word { 1 } << (numBits % wordBits), 0);
    if (!a.empty())
        a.insert (a.begin(), numBits / wordBits, 0);
    return a;
}

Words shiftedDown (Words a, std::size_t numBits)
{
    a.erase (a.begin(), a.begin() + static_cast<std::ptrdiff_t> (std::min (numBits / wordBits, a.size())));
    divideByWord (a, Word { 1 } << (numBits % wordBits));
    return a;
}
} // namespace

BigInteger::BigInteger (std::uint32_t value) : words (value != 0 ? 1 : 0, value) {}

BigInteger::BigInteger (std::int32_t value) : BigInteger (static_cast<Word> (std::abs (std::int64_t { value })))
{
    negative = value < 0;
}

int BigInteger::getHighestBit() const noexcept
{
    return isZero() ? -1 : static_cast<int> (words.size()) * wordBits - 1 - std::countl_zero (words.back());
}

int BigInteger::countNumberOfSetBits() const noexcept
{
    int count = 0;
    for (const auto word : words)
        count += std::popcount (word);
    return count;
}

bool BigInteger::testBit (int bit) const noexcept
{
    return bit >= 0 && ((wordAt (words, static_cast<std::size_t> (bit / wordBits)) >> (bit % wordBits)) & 1) != 0;
}

void BigInteger::setBit (int bit, bool value)
{
    if (bit < 0 || testBit (bit) == value)
        return;

    const auto index = static_cast<std::size_t> (bit / wordBits);
    negative = isNegative();
    words.resize (std::max (words.size(), index + 1));
    words[index] ^= Word { 1 } << (bit % wordBits);
    dropLeadingZeros (words);
}

std::uint32_t BigInteger::getBitRangeAsInt (int startBit, int numBits) const noexcept
{
    Word value = 0;
    for (int i = 0; i < std::min (numBits, wordBits); ++i)
        value |= Word { testBit (startBit + i) } << i;
    return value;
}

void BigInteger::setBitRangeAsInt (int startBit, int numBits, std::uint32_t value)
{
    for (int i = 0; i < std::min (numBits, wordBits); ++i)
        setBit (startBit + i, ((value >> i) & 1) != 0);
}

int BigInteger::findNextSetBit (int bit) const noexcept
{
    for (const int highest = getHighestBit(); bit <= highest; ++bit)
        if (testBit (bit))
            return bit;
    return -1;
}

int BigInteger::findNextClearBit (int bit) const noexcept
{
    while (testBit (bit))
        ++bit;
    return bit;
}

void BigInteger::shiftLeft (int numBits, int startBit)
{
    const auto start = static_cast<std::size_t> (std::max (startBit, 0));
    const auto distance = static_cast<std::size_t> (std::abs (std::int64_t { numBits }));

    const auto moving = shiftedDown (words, start);
    const auto staying = difference (words, shiftedUp (moving, start));
    words =
        sum (staying, shiftedUp (numBits >= 0 ? shiftedUp (moving, distance) : shiftedDown (moving, distance), start));
}

BigInteger& BigInteger::operator<<= (int numBits)
{
    shiftLeft (numBits);
    return *this;
}

BigInteger& BigInteger::operator^= (const BigInteger& other)
{
    negative = isNegative();
    words.resize (std::max (words.size(), other.words.size()));
    for (std::size_t i = 0; i < other.words.size(); ++i)
        words[i] ^= other.words[i];
    dropLeadingZeros (words);
    return *this;
}

int BigInteger::compare (const BigInteger& other) const noexcept
{
    const int sign = isNegative() ? -1 : 1;
    return isNegative() == other.isNegative() ? sign * compareAbsolute (other) : sign;
}

int BigInteger::compareAbsolute (const BigInteger& other) const noexcept
{
    return compareMagnitudes (words, other.words);
}

BigInteger& BigInteger::addSigned (const BigInteger& other, bool otherIsNegative)
{
    if (negative == otherIsNegative)
    {
        words = sum (words, other.words);
    }
    else if (compareAbsolute (other) >= 0)
    {
        words = difference (words, other.words);
    }
    else
    {
        words = difference (other.words, words);
        negative = otherIsNegative;
    }
    return *this;
}

BigInteger& BigInteger::operator*= (const BigInteger& other)
{
    words = product (words, other.words);
    negative = negative != other.negative;
    return *this;
}

BigInteger& BigInteger::operator%= (const BigInteger& divisor)
{
    BigInteger remainder;
    divideBy (divisor, remainder);
    return *this = std::move (remainder);
}

void BigInteger::divideBy (const BigInteger& divisor, BigInteger& remainder)
{
    BigInteger quotient, rest;
    if (!divisor.isZero())
    {
        rest = *this;
        quotient.words = divide (rest.words, divisor.words);
        quotient.negative = negative != divisor.negative;
    }
    remainder = std::move (rest);
    *this = std::move (quotient);
}

void BigInteger::exponentModulo (const BigInteger& exponent, const BigInteger& modulus)
{
    const auto base = *this % modulus;
    auto result = BigInteger (1) % modulus;
    for (int bit = exponent.getHighestBit(); bit >= 0; --bit)
    {
        result = result * result % modulus;
        if (exponent.testBit (bit))
            result = result * base % modulus;
    }
    *this = std::move (result);
}

void BigInteger::inverseModulo (const BigInteger& modulus)
{
    if (modulus <= 1)
        return clear();

    // Extended Euclid: this * t = r (mod modulus) holds for both pairs throughout.
    BigInteger r0 = modulus, r1 = (*this % modulus + modulus) % modulus, t0 = 0, t1 = 1;
    while (!r1.isZero())
    {
        BigInteger q = r0, r2;
        q.divideBy (r1, r2);
        r0 = std::exchange (r1, std::move (r2));
        t0 = std::exchange (t1, t0 - q * t1);
    }
    *this = r0.isOne() ? (t0 + modulus) % modulus : BigInteger();
}

BigInteger BigInteger::findGreatestCommonDivisor (BigInteger other) const
{
    auto divisor = *this;
    while (!other.isZero())
        divisor = std::exchange (other, divisor % other);
    divisor.negative = false;
    return divisor;
}

void BigInteger::parseString (const String& text, int base)
{
    clear();
    if (!isSupportedBase (base))
        return;

    for (const char byte : text.view())
        if (const int digit = unicode::hexDigitValue (static_cast<unsigned char> (byte)); digit >= 0 && digit < base)
            multiplyAndAdd (words, static_cast<Word> (base), static_cast<Word> (digit));
    negative = text.trim().startsWithChar ('-');
}

String BigInteger::toString (int base, int minimumDigits) const
{
    if (!isSupportedBase (base))
        return {};

    std::string digits;
    for (auto rest = words; !rest.empty() || std::ssize (digits) < minimumDigits;)
        digits += "0123456789abcdef"[divideByWord (rest, static_cast<Word> (base))];
    if (isNegative())
        digits += '-';
    std::ranges::reverse (digits);
    return String::fromUTF8 (digits);
}

MemoryBlock BigInteger::toMemoryBlock() const
{
    MemoryBlock block (static_cast<std::size_t> (getHighestBit() + 8) / 8);
    for (std::size_t i = 0; i < block.getSize(); ++i)
        block[i] = static_cast<char> (words[i / sizeof (Word)] >> (8 * (i % sizeof (Word))));
    return block;
}

void BigInteger::loadFromMemoryBlock (const MemoryBlock& block)
{
    clear();
    words.resize (block.getSize() / sizeof (Word) + 1);
    for (std::size_t i = 0; i < block.getSize(); ++i)
        words[i / sizeof (Word)] |= Word { static_cast<unsigned char> (block[i]) } << (8 * (i % sizeof (Word)));
    dropLeadingZeros (words);
}

RSAKey::RSAKey (const String& text)
{
    if (!text.containsChar (','))
        return;
    part1.parseString (text.upToFirstOccurrenceOf (",", false, false), 16);
    part2.parseString (text.fromFirstOccurrenceOf (",", false, false), 16);
}

bool RSAKey::applyToValue (BigInteger& value) const
{
    // A modulus of 1 is no base: dividing by it would never use the value up.
    const bool isUsable = !part1.isZero() && part2.compareAbsolute (1) > 0 && value > 0;

    BigInteger result, digit;
    while (isUsable && !value.isZero())
    {
        value.divideBy (part2, digit);
        digit.exponentModulo (part1, part2);
        result = result * part2 + digit;
    }
    value = std::move (result);
    return isUsable;
}
} // namespace basekit
