#include "core/numbers/Random.h"

#include "core/numbers/BigInteger.h"
#include "core/time/Time.h"

#include <atomic>
#include <random>

namespace basekit
{
namespace
{
constexpr std::uint64_t multiplier = 25214903917, increment = 11, seedMask = (std::uint64_t { 1 } << 48) - 1;
constexpr int wordBits = 32, discardedBits = 16, boolBit = 30;

constinit std::atomic<std::uint64_t> mixingSeed { 0 };
} // namespace

Random& Random::getSystemRandom() noexcept
{
    thread_local Random generator;
    return generator;
}

std::uint32_t Random::nextWord() noexcept
{
    seed = (seed * multiplier + increment) & seedMask;
    return static_cast<std::uint32_t> (seed >> discardedBits);
}

int Random::nextInt() noexcept
{
    return static_cast<int> (nextWord());
}

int Random::nextInt (int maximum) noexcept
{
    return static_cast<int> ((nextWord() * static_cast<std::uint64_t> (maximum)) >> wordBits);
}

float Random::nextFloat() noexcept
{
    return static_cast<float> (nextWord()) * 0x1p-32f;
}

bool Random::nextBool() noexcept
{
    return ((nextWord() >> boolBit) & 1) != 0;
}

void Random::fillBitsRandomly (BigInteger& value, int startBit, int numBits)
{
    for (; numBits > 0 && startBit % wordBits != 0; --numBits)
        value.setBit (startBit++, nextBool());
    for (; numBits >= wordBits; numBits -= wordBits, startBit += wordBits)
        value.setBitRangeAsInt (startBit, wordBits, nextWord());
    while (--numBits >= 0)
        value.setBit (startBit + numBits, nextBool());
}

void Random::combineSeed (std::int64_t value) noexcept
{
    const std::uint64_t high = nextWord(), low = nextWord();
    seed ^= ((high << wordBits) | low) ^ static_cast<std::uint64_t> (value);
}

void Random::setSeedRandomly() noexcept
{
    combineSeed (static_cast<std::int64_t> (mixingSeed.load() ^ reinterpret_cast<std::uintptr_t> (this)));
    combineSeed (Time::getMillisecondCounter());
    combineSeed (Time::getHighResolutionTicks());
    combineSeed (Time::getHighResolutionTicksPerSecond());
    combineSeed (Time::currentTimeMillis());
    mixingSeed ^= seed;
}

std::uint64_t MersenneTwister64::next()
{
    thread_local auto engine = []
    {
        std::random_device source;
        std::seed_seq seeds { source(), source(), source(), source() };
        return std::mt19937_64 (seeds);
    }();
    return engine();
}
} // namespace basekit
