#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

// Scalar shorthands of the filter designs.
namespace dsp1d::FilterDesign
{
inline constexpr double pi = std::numbers::pi;
inline constexpr double twoPi = 2.0 * pi;

/** The range of a band's Q. */
inline constexpr double minQ = 0.025, maxQ = 40.0;

constexpr double squared (double x) noexcept
{
    return x * x;
}

/** √|x|: the magnitude of the complex root. */
inline double rootOfMagnitude (double x) noexcept
{
    return std::sqrt (std::abs (x));
}

inline double gainOfDb (double db) noexcept
{
    return std::pow (10.0, db / 20.0);
}

/** Floored at -300 dB. */
inline double levelDb (double gain) noexcept
{
    return 20.0 * std::log10 (std::max (gain, 1e-15));
}

/** Goes from `from` (t = 0) to `to` (t = 1) in equal ratios. */
inline double blendGeometric (double from, double to, double t) noexcept
{
    return from * std::pow (to / from, t);
}

/** Where a Q lies on its logarithmic control: 0 at `minQ` and below, 0.5 at 1, 1 at `maxQ` and above. */
inline double qControlPosition (double q) noexcept
{
    return (std::clamp (std::log2 (q) / std::log2 (maxQ), -1.0, 1.0) + 1.0) / 2.0;
}

/** Horner's rule, highest power first. */
template <typename Coefficients = std::initializer_list<double>>
constexpr double polynomialAt (double x, const Coefficients& coefficients) noexcept
{
    double sum = 0.0;

    for (const double c : coefficients)
        sum = sum * x + c;

    return sum;
}

/** A quotient of two polynomials in x, highest powers first. */
constexpr double rationalAt (double x, std::initializer_list<double> numerator,
                             std::initializer_list<double> denominator) noexcept
{
    return polynomialAt (x, numerator) / polynomialAt (x, denominator);
}
} // namespace dsp1d::FilterDesign
