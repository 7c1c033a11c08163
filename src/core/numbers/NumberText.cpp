#include "core/numbers/NumberText.h"

#include "platform/Locale.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <string_view>

// The digits are those of Grisu2 (Loitsch, "Printing floating-point numbers quickly and accurately with integers").
namespace miniwl
{
namespace
{
__extension__ using UInt128 = unsigned __int128;

/** The value f * 2^e. */
struct Binary
{
    std::uint64_t f;
    int e;

    constexpr Binary normalised() const noexcept { return { f << std::countl_zero (f), e - std::countl_zero (f) }; }
};

constexpr std::uint64_t roundToUpperHalf (UInt128 value) noexcept
{
    return static_cast<std::uint64_t> (((value >> 63) + 1) >> 1);
}

/** 10^k rounded to 64 bits. The 124 bits used on the way leave the truncations far below that rounding. */
constexpr Binary powerOfTen (int k) noexcept
{
    constexpr int headroom = 4;
    constexpr auto top = UInt128 { 1 } << (127 - headroom);
    UInt128 f = top;
    int e = headroom - 127;

    for (int step = 0; step < std::max (k, -k); ++step)
    {
        f = k > 0 ? f * 10 : f / 10;
        for (; f >= 2 * top; f /= 2)
            ++e;
        for (; f < top; f *= 2)
            --e;
    }
    return { roundToUpperHalf (f << headroom), e - headroom + 64 };
}

constexpr int firstCachedDecade = -348, lastCachedDecade = 340, decadesPerEntry = 8;

constexpr auto cachedPowers = []
{
    std::array<Binary, (lastCachedDecade - firstCachedDecade) / decadesPerEntry + 1> powers {};
    for (int decade = firstCachedDecade; auto& power : powers)
        power = powerOfTen (std::exchange (decade, decade + decadesPerEntry));
    return powers;
}();

/** A positive double and the midpoints to its neighbours, times 10^decade, in units of 2^-fractionBits. */
struct ScaledInterval
{
    std::uint64_t lower, value, upper;
    int fractionBits, decade;
};

ScaledInterval scaleInterval (double x) noexcept
{
    constexpr int storedBits = 52, exponentBias = 1075, maxFractionBits = 60;
    constexpr auto hiddenBit = std::uint64_t { 1 } << storedBits;

    const auto bits = std::bit_cast<std::uint64_t> (x);
    const auto biased = static_cast<int> (bits >> storedBits);
    const Binary v { bits % hiddenBit + (biased > 0 ? hiddenBit : 0), std::max (biased, 1) - exponentBias };

    const auto upper = Binary { 2 * v.f + 1, v.e - 1 }.normalised();
    const auto value = v.normalised().f;
    const auto halfGap = upper.f - value;
    const auto lower = value - (v.f == hiddenBit ? halfGap / 2 : halfGap);

    const auto fractionBitsWith = [&] (const Binary& power) { return -(upper.e + power.e + 64); };
    const auto power = std::ranges::partition_point (cachedPowers, [&] (const Binary& p)
                                                     { return fractionBitsWith (p) > maxFractionBits; });
    const auto scale = [&] (std::uint64_t f) { return roundToUpperHalf (UInt128 { f } * power->f); };

    // Each product may be one unit off, so the interval gives up one unit at either end.
    return { scale (lower) + 1, scale (value), scale (upper.f) - 1, fractionBitsWith (*power),
             firstCachedDecade + decadesPerEntry * static_cast<int> (power - cachedPowers.begin()) };
}

/** The value digits * 10^exponent. */
struct Decimal
{
    std::uint64_t digits;
    int exponent;
};

/** Cuts the upper bound after as few digits as keep it inside the interval, then steps towards the exact value. */
Decimal shortestDecimalIn (const ScaledInterval& interval) noexcept
{
    Decimal result { 0, -interval.decade };
    auto unit = std::uint64_t { 1 } << interval.fractionBits;
    for (; interval.upper / unit >= 10; unit *= 10)
        ++result.exponent;

    auto rest = interval.upper, width = interval.upper - interval.lower, toValue = interval.upper - interval.value;
    for (;; --result.exponent)
    {
        result.digits = result.digits * 10 + rest / unit;
        rest %= unit;
        if (rest <= width)
            break;

        if (unit % 10 == 0)
            unit /= 10;
        else // Behind the point the unit no longer divides by ten, so everything else grows instead.
            for (auto* distance : { &rest, &width, &toValue })
                *distance *= 10;
    }

    for (; rest < toValue && width - rest >= unit && toValue - rest > unit / 2; rest += unit)
        --result.digits;
    return result;
}

class TextBuffer
{
public:
    TextBuffer& operator<< (std::string_view part) noexcept
    {
        length += part.copy (characters.data() + length, characters.size() - length);
        return *this;
    }

    TextBuffer& operator<< (std::integral auto number) noexcept
    {
        auto* start = characters.data();
        length =
            static_cast<std::size_t> (std::to_chars (start + length, start + characters.size(), number).ptr - start);
        return *this;
    }

    std::string_view view() const noexcept { return { characters.data(), length }; }

private:
    std::array<char, 32> characters {};
    std::size_t length = 0;
};

void layOut (TextBuffer& text, Decimal number) noexcept
{
    constexpr int maxIntegerDigits = 21, maxLeadingZeros = 5;
    const auto zeros = [] (int count)
    { return std::string_view ("000000000000000000000", static_cast<std::size_t> (count)); };

    TextBuffer digitText;
    const auto digits = (digitText << number.digits).view();
    const int point = static_cast<int> (digits.size()) + number.exponent;

    if (point > maxIntegerDigits || point < -maxLeadingZeros)
        text << digits.substr (0, 1) << (digits.size() > 1 ? "." : "") << digits.substr (1) << "e" << point - 1;
    else if (number.exponent >= 0)
        text << digits << zeros (number.exponent) << ".0";
    else if (point <= 0)
        text << "0." << zeros (-point) << digits;
    else
        text << digits.substr (0, static_cast<std::size_t> (point)) << "."
             << digits.substr (static_cast<std::size_t> (point));
}
} // namespace

juce::String doubleToShortestString (double value)
{
    if (value == 0.0 || !isFiniteValue (value))
        return "0.0";

    TextBuffer text;
    layOut (text << (value < 0.0 ? "-" : ""), shortestDecimalIn (scaleInterval (std::abs (value))));
    return { text.view().data(), text.view().size() };
}

double textToDouble (const char* text) noexcept
{
    return platform::parseDouble (text);
}
} // namespace miniwl
