#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <type_traits>

/** @file
    Logarithms, exponentials and decibels by linear interpolation in tables of one octave.

    The tables are filled at load, ahead of every ordinary static initialiser, and only read afterwards, so any thread
    may call these functions.
    - Exponentials clamp their argument so that the result is a normal number; NaN gives the smallest.
    - Logarithms want a positive finite argument: the sign is ignored, and 0 reads as half the smallest normal number
      (-764.6 dB in single precision).
*/
namespace dsp1d
{
/** A function over one octave: 4096 cells in single precision, 16384 in double. */
template <typename T>
struct FastMathTable
{
    using Bits = std::conditional_t<std::is_same_v<T, float>, std::uint32_t, std::uint64_t>;

    static constexpr int indexBits = std::is_same_v<T, float> ? 12 : 14;
    static constexpr int size = 1 << indexBits;
    static constexpr int mantissaBits = std::numeric_limits<T>::digits - 1;
    static constexpr int fractionBits = mantissaBits - indexBits;
    static constexpr int exponentBias = std::numeric_limits<T>::max_exponent - 1;

    struct Cell
    {
        T slope, value;
    };

    /** Tabulates `function` over 0..1. Each slope is the rise across its cell times `slopeScale`. */
    FastMathTable (double (*function) (double), double slopeScale) noexcept;

    /** 2^(t / size), from a table of 2^x. */
    T exponential (T t) const noexcept
    {
        constexpr auto lowest = static_cast<T> ((1 - exponentBias) * size);
        constexpr auto highest = static_cast<T> ((1 + exponentBias) * size - 1);
        t = t > lowest ? t : lowest;
        t = t < highest ? t : highest;

        const auto n = static_cast<int> (t);
        const auto& cell = cells[static_cast<unsigned> (n & (size - 1))];
        const auto octave = std::bit_cast<T> (static_cast<Bits> ((n >> indexBits) + exponentBias) << mantissaBits);
        return ((t - static_cast<T> (n)) * cell.slope + cell.value) * octave;
    }

    /** The logarithm of x, from a table of log (1 + x) that rises by `perOctave`. */
    T logarithm (T x, T perOctave) const noexcept
    {
        const auto bits = std::bit_cast<Bits> (x);
        const auto exponent = (static_cast<int> (bits >> mantissaBits) & (2 * exponentBias + 1)) - exponentBias;
        const auto& cell = cells[(bits >> fractionBits) & (size - 1)];
        const auto fraction = static_cast<std::make_signed_t<Bits>> (bits & ((Bits { 1 } << fractionBits) - 1));
        return static_cast<T> (exponent) * perOctave + cell.value + static_cast<T> (fraction) * cell.slope;
    }

    std::array<Cell, size> cells;
};

extern const FastMathTable<float> fastExp2TableFloat, fastDbTableFloat;
extern const FastMathTable<double> fastExp2TableDouble, fastLog2TableDouble, fastLnTableDouble, fastDbTableDouble;

/** Steps of fastExp2() in one decibel, and in one unit of a natural logarithm. */
inline constexpr double fastExp2StepsPerDb = 2721.323495331725, fastExp2StepsPerNeper = 23637.11554992477;

inline constexpr double dbPerOctave = 6.020599913279624;

/** 2^(steps / 16384). */
inline double fastExp2 (double steps) noexcept
{
    return fastExp2TableDouble.exponential (steps);
}

inline double fastExpDouble (double y) noexcept
{
    return fastExp2 (y * fastExp2StepsPerNeper);
}

inline double fastDbToGainDouble (double db) noexcept
{
    return fastExp2 (db * fastExp2StepsPerDb);
}

inline float fastDbToGainFloat (float db) noexcept
{
    constexpr float stepsPerDb = 680.33087158f;
    return fastExp2TableFloat.exponential (db * stepsPerDb);
}

inline float fastGainToDbFloat (float gain) noexcept
{
    return fastDbTableFloat.logarithm (gain, static_cast<float> (dbPerOctave));
}

inline double fastGainToDbDouble (double gain) noexcept
{
    return fastDbTableDouble.logarithm (gain, dbPerOctave);
}

inline double fastLog2Double (double x) noexcept
{
    return fastLog2TableDouble.logarithm (x, 1.0);
}

inline double fastLnDouble (double x) noexcept
{
    constexpr double nepersPerOctave = 0.693147180559945;
    return fastLnTableDouble.logarithm (x, nepersPerOctave);
}
} // namespace dsp1d
