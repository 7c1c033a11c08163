#pragma once

#include <cstdint>

namespace basekit
{
class BigInteger;

/** A fast 48-bit linear congruential generator, for uses that need no quality. One thread at a time. */
class Random
{
public:
    /** Seeds itself with setSeedRandomly(). */
    Random() noexcept { setSeedRandomly(); }
    explicit Random (std::int64_t seedValue) noexcept { setSeed (seedValue); }

    /** The calling thread's own generator. */
    static Random& getSystemRandom() noexcept;

    int nextInt() noexcept;

    /** In [0, maximum). */
    int nextInt (int maximum) noexcept;

    /** In [0, 1]: the largest draws round to exactly 1. */
    float nextFloat() noexcept;
    bool nextBool() noexcept;

    /** Draws the bits from `startBit` to `startBit + numBits - 1` and leaves the others. */
    void fillBitsRandomly (BigInteger& value, int startBit, int numBits);

    std::int64_t getSeed() const noexcept { return static_cast<std::int64_t> (seed); }
    void setSeed (std::int64_t seedValue) noexcept { seed = static_cast<std::uint64_t> (seedValue); }
    void combineSeed (std::int64_t value) noexcept;

    /** Mixes in the clocks and a process-wide seed, so that generators seeded at the same moment still differ. */
    void setSeedRandomly() noexcept;

private:
    std::uint32_t nextWord() noexcept;

    std::uint64_t seed = 1;
};

/** One standard 64-bit Mersenne Twister for each thread, seeded from the system's random source. */
struct MersenneTwister64
{
    static std::uint64_t next();
};
} // namespace basekit

using basekit::MersenneTwister64;
