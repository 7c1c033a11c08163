/*
 * Substitutes s section by section in a copy of the prototype, clearing the fractions by a common
 * power of s that cancels between numerator and denominator.
 */
#include "eq/design/Transforms.h"

#include "eq/design/Factoring.h"

namespace dsp1d::FilterDesign
{
namespace
{
SmallPoly reversed (const SmallPoly& p)
{
    return p.count() == 3 ? SmallPoly { p[2], p[1], p[0] } : SmallPoly { p[1], p[0] };
}

/** Symmetric, so it reads the same in either order of powers. */
std::array<double, 5> bandPassQuartic (const SmallPoly& p, double k) noexcept
{
    // This is p(Q·(s² + 1)/s) multiplied by (k·s)². For p = {1, 1.4, 1} and k = 0.5 it gives {1,
    // 0.7, 2.25, 0.7, 1}.
    return { p[0], k * p[1], k * k * p[2] + 2.0 * p[0], k * p[1], p[0] };
}
} // namespace

SectionCascade lowPassToHighPass (const SectionCascade& prototype)
{
    auto result = prototype;

    for (auto& s : result)
    {
        // Reversing {g, 0} over {1, 0} would put a 0 in front of the denominator, so the gain is
        // written as a constant.
        if (s.length() < 3 && s.isPureGain())
            s = FilterSection::constant (s.numerator[0] / s.denominator[0]);
        else
            s = { reversed (s.numerator), reversed (s.denominator) };
    }

    return result;
}

SectionCascade lowPassToBandPass (const SectionCascade& prototype, double q)
{
    const double k = 1.0 / q;
    SectionCascade result;

    for (const auto& s : prototype)
    {
        const auto& [b, a] = s;

        // A second-order section becomes a quartic ratio and has to be factored; a first-order one
        // gives a single second-order section directly.
        if (s.length() == 3)
            result.appendAll (factorRational (bandPassQuartic (b, k), bandPassQuartic (a, k)).toCascade());
        else if (s.isPureGain())
            result.append ({ { b[0] / a[0], 0.0, 0.0 }, { 1.0, 0.0, 0.0 } });
        else
            result.append ({ { b[0], k * b[1], b[0] }, { a[0], k * a[1], a[0] } });
    }

    return result;
}

SectionCascade lowPassToBandStop (const SectionCascade& prototype, double q)
{
    return lowPassToBandPass (lowPassToHighPass (prototype), q);
}
} // namespace dsp1d::FilterDesign
