#include "eq/cascade/TDF2Coefficients.h"

#include "eq/design/DesignMaths.h"
#include "eq/design/SectionResponse.h"
#include "eq/design/SmallSolvers.h"

namespace dsp1d
{
using namespace FilterDesign;

namespace
{
constexpr double nominalNyquistHz = 22050.0;
constexpr double blendStartHz = 450.0, transposedFromHz = 2400.0;

/** The squared magnitude of k0 + k1·z⁻¹ + k2·z⁻² as c0 + c1·x + c2·x², with x = cos ω. */
struct PowerPolynomial
{
    PowerPolynomial (double k0, double k1, double k2) noexcept
        : c0 (squared (k0 - k2) + k1 * k1), c1 (2.0 * k1 * (k0 + k2)), c2 (4.0 * k0 * k2)
    {}

    double c0, c1, c2;
};

/** The lowest frequency, as a fraction of Nyquist, whose cosine is a root of a true quadratic. */
std::optional<double> lowestRootFrequency (double a, double b, double c) noexcept
{
    std::optional<double> lowest;

    if (a != 0.0)
        for (const auto x : quadraticRoots (a, b, c))
            if (x.imag() == 0.0 && std::abs (x.real()) <= 1.0)
                lowest = std::min (lowest.value_or (1.0), std::acos (x.real()) / pi);

    return lowest;
}

std::optional<double> stationaryPointFrequency (PowerPolynomial p, PowerPolynomial q) noexcept
{
    return lowestRootFrequency (p.c2 * q.c1 - p.c1 * q.c2, 2.0 * (p.c2 * q.c0 - p.c0 * q.c2),
                                p.c1 * q.c0 - p.c0 * q.c1);
}

/** Where the level is halfway in decibels between its ends, of which the lower counts as 30 dB down at most. */
std::optional<double> meanLevelFrequency (const TDF2SectionCoefficients& s, PowerPolynomial p,
                                          PowerPolynomial q) noexcept
{
    const auto levelAt = [&s] (double nu)
    { return std::abs (digitalSecondOrderResponse (s.b0, s.b1, s.b2, s.a1, s.a2, nu)); };
    const auto [low, high] = std::minmax ({ levelAt (0.0), levelAt (0.5) });
    const double power = high * std::max (low, high * gainOfDb (-30.0));
    return lowestRootFrequency (p.c2 - power * q.c2, p.c1 - power * q.c1, p.c0 - power * q.c0);
}

double characteristicFrequency (const TDF2SectionCoefficients& s) noexcept
{
    const PowerPolynomial p (s.b0, s.b1, s.b2), q (1.0, s.a1, s.a2);

    if (const auto stationary = stationaryPointFrequency (p, q))
        return *stationary;

    return meanLevelFrequency (s, p, q).value_or (1.0);
}

/** Grows with the boost or cut, roughly judged by the first-order terms alone. */
double gainFactorAt (const TDF2SectionCoefficients& s, double fractionOfNyquist) noexcept
{
    const double estimate = std::abs (digitalFirstOrderResponse (s.b0, s.b1, s.a1, fractionOfNyquist / 2.0));
    const double level = std::isfinite (estimate) ? estimate : 1.0;
    return std::clamp (gainOfDb (std::abs (levelDb (level))) - 1.0, 0.25, 8.0);
}

TDF2Realisation analyse (const TDF2SectionCoefficients& s) noexcept
{
    const double fraction = characteristicFrequency (s), hertz = fraction * nominalNyquistHz;
    const double blend =
        std::clamp (std::log2 (hertz / blendStartHz) / std::log2 (transposedFromHz / blendStartHz), 0.0, 1.0);
    const bool transposed = hertz >= transposedFromHz;

    const double c = transposed ? 1.0 : 1.0 - blend;
    const double r0 = s.b0 - c, r1 = s.b1 - c * s.a1, r2 = s.b2 - c * s.a2;
    const double scale = std::max ({ std::abs (r0), std::abs (r1), std::abs (r2) });
    const double divisor = scale == 0.0 ? 1.0 : scale;

    return { .characteristicFrequency = hertz,
             .blend = blend,
             .gainFactor = gainFactorAt (s, fraction),
             .transposed = transposed,
             .feedThrough = c,
             .scale = scale,
             .r0 = r0 / divisor,
             .r1 = r1 / divisor,
             .r2 = r2 / divisor,
             .directOffset = blendGeometric (1e-18, 1e-16, std::pow (c, 1.45)) };
}
} // namespace

TDF2SectionCoefficients::TDF2SectionCoefficients (const FilterSection& digital) noexcept
    : b0 (digital.numerator[0]),
      b1 (digital.numerator[1]),
      b2 (digital.numerator[2]),
      a1 (digital.denominator[1]),
      a2 (digital.denominator[2])
{}

const TDF2Realisation& TDF2SectionCoefficients::realisation() noexcept
{
    if (!analysis)
        analysis = analyse (*this);

    return *analysis;
}

bool TDF2SectionCoefficients::operator== (const TDF2SectionCoefficients& other) const noexcept
{
    return b0 == other.b0 && b1 == other.b1 && b2 == other.b2 && a1 == other.a1 && a2 == other.a2;
}

// Both hold as many sections at most, so the add never meets the full array that would throw.
void TDF2CoefficientSet::assignFrom (const SectionCascade& digital) noexcept // NOLINT(bugprone-exception-escape)
{
    sections.clear();

    for (const auto& section : digital)
        sections.add (TDF2SectionCoefficients (section));
}
} // namespace dsp1d
