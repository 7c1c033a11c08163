#pragma once

#include "core/memory/MemoryBlock.h"
#include "core/text/String.h"

#include <compare>
#include <cstdint>
#include <vector>

namespace basekit
{
/** A signed integer of any size: a magnitude and a sign. Bit operations work on the magnitude.

    Nothing is reported: dividing by zero gives zeros, and so does an inverse that does not exist. The time taken
    depends on the values, so this is not for secrets.
*/
class BigInteger
{
public:
    BigInteger() noexcept = default;
    BigInteger (std::uint32_t value);
    BigInteger (std::int32_t value);

    void swapWith (BigInteger& other) noexcept { std::swap (*this, other); }
    void clear() noexcept { *this = {}; }

    bool isZero() const noexcept { return words.empty(); }
    bool isOne() const noexcept { return getHighestBit() == 0 && !isNegative(); }
    bool isNegative() const noexcept { return negative && !isZero(); }
    void negate() noexcept { negative = !negative && !isZero(); }

    /** -1 for zero. */
    int getHighestBit() const noexcept;
    int countNumberOfSetBits() const noexcept;

    /** A negative index reads as clear and cannot be written. */
    bool testBit (int bit) const noexcept;
    void setBit (int bit, bool value = true);
    void clearBit (int bit) { setBit (bit, false); }

    /** At most 32 bits. */
    std::uint32_t getBitRangeAsInt (int startBit, int numBits) const noexcept;
    void setBitRangeAsInt (int startBit, int numBits, std::uint32_t value);

    /** The first set bit at or above `bit`, or -1. */
    int findNextSetBit (int bit) const noexcept;
    int findNextClearBit (int bit) const noexcept;

    /** Only the bits at and above `startBit` move. A negative count shifts the other way. */
    void shiftLeft (int numBits, int startBit = 0);
    void shiftRight (int numBits, int startBit = 0) { shiftLeft (-numBits, startBit); }
    BigInteger& operator<<= (int numBits);
    BigInteger& operator>>= (int numBits) { return *this <<= -numBits; }

    /** Keeps the sign. */
    BigInteger& operator^= (const BigInteger& other);

    /** -1, 0 or 1. */
    int compare (const BigInteger& other) const noexcept;
    int compareAbsolute (const BigInteger& other) const noexcept;
    bool operator== (const BigInteger& other) const noexcept { return compare (other) == 0; }
    std::strong_ordering operator<=> (const BigInteger& other) const noexcept { return compare (other) <=> 0; }

    BigInteger& operator+= (const BigInteger& other) { return addSigned (other, other.isNegative()); }
    BigInteger& operator-= (const BigInteger& other) { return addSigned (other, !other.isNegative()); }
    BigInteger& operator*= (const BigInteger& other);
    BigInteger& operator%= (const BigInteger& divisor);
    BigInteger& operator++() { return *this += 1; }
    BigInteger& operator--() { return *this -= 1; }

    friend BigInteger operator+ (BigInteger a, const BigInteger& b) { return std::move (a += b); }
    friend BigInteger operator- (BigInteger a, const BigInteger& b) { return std::move (a -= b); }
    friend BigInteger operator* (BigInteger a, const BigInteger& b) { return std::move (a *= b); }
    friend BigInteger operator% (BigInteger a, const BigInteger& b) { return std::move (a %= b); }

    /** Becomes the quotient, truncated towards zero. The remainder takes the dividend's sign. */
    void divideBy (const BigInteger& divisor, BigInteger& remainder);

    /** Becomes this^|exponent| % modulus. */
    void exponentModulo (const BigInteger& exponent, const BigInteger& modulus);

    /** Becomes the x in (0, modulus) for which this * x leaves the remainder 1. */
    void inverseModulo (const BigInteger& modulus);

    /** Of the magnitudes. */
    BigInteger findGreatestCommonDivisor (BigInteger other) const;

    /** Base 2, 8, 10 or 16; any other gives zero. After an optional leading "-", whatever is not a digit is skipped. */
    void parseString (const String& text, int base);

    /** Base 2, 8, 10 or 16; any other gives the empty text. Zero has no digits but the padding. */
    String toString (int base, int minimumDigits = 1) const;

    /** The magnitude, least significant byte first. Zero gives an empty block. */
    MemoryBlock toMemoryBlock() const;
    void loadFromMemoryBlock (const MemoryBlock& block);

private:
    BigInteger& addSigned (const BigInteger& other, bool otherIsNegative);

    std::vector<std::uint32_t> words; // Least significant first; the last is never 0.
    bool negative = false;            // Means nothing while the value is zero.
};

/** An exponent and a modulus. */
class RSAKey
{
public:
    RSAKey() = default;

    /** Reads "exponent,modulus" in hexadecimal. Without a comma both stay zero. */
    explicit RSAKey (const String& text);

    /** Writes the value in the base of the modulus, raises each digit to the exponent, and puts the digits together
        in reverse order, as the web service expects. With an unusable key, or a value that is not positive, it clears
        the value and returns false. */
    bool applyToValue (BigInteger& value) const;

    BigInteger part1; ///< The exponent.
    BigInteger part2; ///< The modulus.
};
} // namespace basekit
