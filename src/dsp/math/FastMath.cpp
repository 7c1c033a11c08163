/*
 * Fills the interpolation tables that the inline functions of the header read. Each table covers
 * one octave of its function, and the header's code adds the exponent's share. The logarithms are
 * tabulated as functions of 1 + x, so that x is the mantissa's fraction.
 */
#include "dsp/math/FastMath.h"

#include <cmath>

namespace dsp1d
{
namespace
{
double exp2Of (double x)
{
    return std::exp2 (x);
}

double log2OfOnePlus (double x)
{
    return std::log2 (1.0 + x);
}

double lnOfOnePlus (double x)
{
    return std::log (1.0 + x);
}

double dbOfOnePlus (double x)
{
    return 20.0 * std::log10 (1.0 + x);
}

// A logarithm's slope is multiplied by the mantissa's low bits as they stand.
template <typename T>
constexpr double perMantissaStep = 1.0 / static_cast<double> (std::uint64_t { 1 } << FastMathTable<T>::fractionBits);

// The earliest priority open to programs: static objects anywhere may use the tables.
constexpr int first = 101;
} // namespace

template <typename T>
FastMathTable<T>::FastMathTable (double (*function) (double), double slopeScale) noexcept
{
    double value = function (0.0);

    // Each cell's end is the next one's start, so the lines join without steps. The last cell ends
    // at function (1), which for 2^x is 2, where the next octave begins.
    for (std::size_t k = 0; k < cells.size(); ++k)
    {
        const double next = function (static_cast<double> (k + 1) / size);
        cells[k] = { static_cast<T> ((next - value) * slopeScale), static_cast<T> (value) };
        value = next;
    }
}

[[gnu::init_priority (first)]] const FastMathTable<float> fastExp2TableFloat { exp2Of, 1.0 };
[[gnu::init_priority (first)]] const FastMathTable<double> fastExp2TableDouble { exp2Of, 1.0 };
// In single precision 11 mantissa bits lie below the index, so each rise is scaled by 1 / 2048;
// the exponential's fraction already runs in whole cells and needs no scale.
[[gnu::init_priority (first)]] const FastMathTable<float> fastDbTableFloat { dbOfOnePlus, perMantissaStep<float> };
[[gnu::init_priority (first)]] const FastMathTable<double> fastDbTableDouble { dbOfOnePlus, perMantissaStep<double> };
[[gnu::init_priority (first)]] const FastMathTable<double> fastLog2TableDouble { log2OfOnePlus,
                                                                                 perMantissaStep<double> };
[[gnu::init_priority (first)]] const FastMathTable<double> fastLnTableDouble { lnOfOnePlus, perMantissaStep<double> };
} // namespace dsp1d
