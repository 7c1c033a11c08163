/*
 * Computes the sections that carry an analog prototype from one whole order to the next, with x as
 * the fractional part of the order. The low-pass blends and the extra shelf section get their
 * coefficients from magnitudes demanded at a few frequencies, while the last shelf section is
 * designed anew from a blended Q and gain. Where such a fit has no usable real solution, a
 * two-point fit or a section of gain 1 takes its place. The functions keep no state between calls.
 */
#include "eq/design/SlopeBlends.h"

#include "eq/design/DesignMaths.h"
#include "eq/design/IntegerPrototypes.h"
#include "eq/design/SmallSolvers.h"

#include <optional>

namespace dsp1d::FilterDesign
{
namespace
{
struct BlendedCurve
{
    const FilterSection& lower;
    const FilterSection& higher;
    double x;

    double at (double f) const noexcept { return blendGeometric (lower.magnitudeAt (f), higher.magnitudeAt (f), x); }

    /** The square of the frequency at which both sections have the same level, if it is positive. */
    double squaredCrossover() const noexcept { return 3.0 - squared (higher.denominator[1]); }
};

/** (p·s + r) / (s² + q·s + r) through three points of the curve, if real coefficients can do that. */
std::optional<FilterSection> fitLowPassSection (const BlendedCurve& curve, double f1, double f2, double f3)
{
    // Linear in p², q² - 2r and r².
    const auto through = [&curve] (double f) -> Equation<3>
    {
        // With w = f², this is t2·((r - w)² + q²·w) = r² + p²·w, sorted by unknowns.
        const double w = f * f, t2 = squared (curve.at (f));
        return { w, -t2 * w, 1.0 - t2, t2 * w * w };
    };

    const auto [u0, u1, u2] = solveLinear (through (f1), through (f2), through (f3));
    // The second unknown is q² - 2r, so q can only be found once r is known.
    const double p = std::sqrt (u0), r = std::sqrt (u2), q = std::sqrt (u1 + 2.0 * r);

    // The root of a negative unknown is NaN, and the sum carries it on from whichever of the three
    // it came.
    if (!std::isfinite (p + q + r))
        return std::nullopt;

    return FilterSection { { 0.0, p, r }, { 1.0, q, r } };
}

/** (p·s + 1) / (s² + n·s + 1) through two points of the curve. */
FilterSection blendLowPassLastSectionFallback (const BlendedCurve& curve)
{
    const double crossover = std::sqrt (std::max (0.0, curve.squaredCrossover()));
    // A crossover close to 1 Hz would merge both points, and m - t2 below would approach 0. 2 Hz
    // then serves as the second point.
    const double b = crossover > 0.0 && std::abs (crossover - 1.0) >= 1e-5 ? crossover : 2.0;
    const double w = b * b, t2 = squared (curve.at (b)), m = squared (curve.at (1.0));

    // The condition at 1 Hz is p² = m·n² - 1. Put into the condition at b, it leaves n² as the one
    // unknown.
    const double n = std::sqrt (std::max (0.0, w - 1.0 + t2 * squared (1.0 - w)) / (w * (m - t2)));
    const double p = std::sqrt (std::max (0.0, m * n * n - 1.0));
    return { { 0.0, p, 1.0 }, { 1.0, n, 1.0 } };
}
} // namespace

FilterSection blendSectionCoefficients (const FilterSection& lower, const FilterSection& higher, double x) noexcept
{
    // `from` is a copy that is edited and returned. Its count drives the loop, so both sections
    // need the same length.
    const auto blend = [x] (SmallPoly from, const SmallPoly& to)
    {
        for (int i = 0; i < from.count(); ++i)
            if (from[i] != to[i])
                from[i] = blendGeometric (from[i], to[i], x);

        return from;
    };

    return { blend (lower.numerator, higher.numerator), blend (lower.denominator, higher.denominator) };
}

FilterSection blendLowPassLastSection (const FilterSection& lower, const FilterSection& higher, double x)
{
    const BlendedCurve curve { lower, higher, x };
    const double cornerLevel = higher.magnitudeAt (1.0);
    // The knee is where the higher section has half its corner level in decibels. A resonant
    // section can pass that level twice, hence the minimum.
    const double knee = listMin (higher.frequenciesAtMagnitude (std::sqrt (cornerLevel)));
    const bool crossoverIsDistinct =
        curve.squaredCrossover() > 0.0 && std::abs (lower.magnitudeAt (1.0) - cornerLevel) > 0.001;

    // If both sections agree at 1 Hz, the crossover repeats the first point and the system is
    // singular, so 4 Hz replaces it. With denominator[1]² = 2, for example, the squared crossover
    // is 3 - 2 = 1.
    if (const auto fitted =
            fitLowPassSection (curve, 1.0, knee, crossoverIsDistinct ? std::sqrt (curve.squaredCrossover()) : 4.0))
        return *fitted;

    return blendLowPassLastSectionFallback (curve);
}

FilterSection placeLowPassExtraSection (const FilterSection& extra, double x)
{
    // Squared levels wanted at 1 and 2 Hz, for a section (g·s + d) / (s + d). For 1 / (s + 1) and
    // x = 1 they are 0.5 and 0.2, so d2 = -1.2 / -1.2 = 1 and g = 0, which is `extra` itself. x
    // has to be above 0, where d2 would be 0/0.
    const double f2 = std::pow (extra.magnitudeAt (1.0), 2.0 * x);
    const double e2 = std::pow (extra.magnitudeAt (2.0), 2.0 * x);
    const double d2 = 4.0 * (e2 - f2) / (4.0 * f2 - 3.0 - e2);
    const double d = std::sqrt (d2);
    return { { std::sqrt (std::max (0.0, (f2 - 1.0) * d2 + f2)), d }, { 1.0, d } };
}

FilterSection blendShelfLastSection (const FilterSection& lower, const FilterSection& higher, double x)
{
    const double lowerGain = lower.numerator[1], higherGain = higher.numerator[2];
    const double shift = std::pow (lowerGain, 0.25);

    // The Q at which a second-order shelf follows the first-order one. It is 0/0 at gains of 1 and 16.
    const double a = lower.magnitudeAt (0.0), b = lower.magnitudeAt (2.0 * shift);
    const double ratio = 8.0 * (b * b - a) / ((a + 3.0 * b - 4.0) * (a - 3.0 * b - 4.0));
    const double lowerQ = std::isfinite (ratio) && ratio > 0.0 ? ratio : 1.0;
    const double higherQ = 2.0 / squared (higher.denominator[1]);

    auto section =
        shelfSections (2, blendGeometric (lowerQ, higherQ, x), levelDb (blendGeometric (lowerGain, higherGain, x)))
            .section (0);
    // The shift applies in full at x = 0 and vanishes at x = 1. A gain of 16 has a shift of 2, so
    // halfway the factor is √2.
    section.scaleFrequency (std::pow (shift, 1.0 - x));
    return section;
}

FilterSection placeShelfExtraSection (double gain, const SectionCascade& higher, const SectionCascade& lower,
                                      double order, const SectionCascade& blended)
{
    const double n = std::floor (order), x = order - n;
    const double probe = shelfMidpoint (gain, order);
    const double wanted = blendGeometric (lower.magnitudeAt (shelfMidpoint (gain, n)),
                                          higher.magnitudeAt (shelfMidpoint (gain, n + 1.0)), x);

    const double l = std::pow (higher.lastSection().numerator[1], x);
    const double f = wanted / blended.magnitudeAt (probe);
    // Solves (w + l²·c²) / (w + c²) = f² for the corner c, with w = probe². For l = 4 and f = 2
    // the root is √(3 / 12), so the corner lies at half the probe.
    const double corner = probe * std::sqrt ((f * f - 1.0) / (l * l - f * f));

    // The corner is real and positive only while f lies strictly between 1 and l. Otherwise the
    // section passes everything unchanged.
    if (!(std::isfinite (corner) && corner > 0.0))
        return { { 1.0, 1.0 }, { 1.0, 1.0 } };

    return { { 1.0, l * corner }, { 1.0, corner } };
}

double shelfMidpoint (double gain, double order) noexcept
{
    // The order must be at least 1, or n = 0 would divide by 0. For a gain of 16 the midpoint is
    // 16^(1/4) = 2 at order 2 and 16^(1/6) ≈ 1.59 at order 3.
    const double n = std::floor (order);
    return std::pow (gain, std::lerp (0.5 / n, 0.5 / (n + 1.0), order - n));
}
} // namespace dsp1d::FilterDesign
