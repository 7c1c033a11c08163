/*
 * Turns analog sections into digital ones by a change of variable, one polynomial at a time. Both
 * public functions end in `substitute` and differ in the scale k: `bilinearSection` uses a fixed
 * 2·rate, while `bilinearPrewarped` derives k from the one frequency it has to hold.
 */
#include "eq/design/Bilinear.h"

#include "eq/design/DesignMaths.h"

namespace dsp1d::FilterDesign
{
namespace
{
/** Substitutes s = k·(1 - z⁻¹)/(1 + z⁻¹). */
FilterSection substitute (const FilterSection& analog, double k)
{
    const auto& [b, a] = analog;

    if (analog.isPureGain())
        return FilterSection::constant (a[0] != 0.0 ? b[0] / a[0] : 1.0);

    const auto mapped = [k] (const SmallPoly& p)
    {
        if (p.count() == 2)
            return SmallPoly { p[1] + k * p[0], p[1] - k * p[0] };

        const double top = p[0] * k * k;
        return SmallPoly { top + p[1] * k + p[2], 2.0 * (p[2] - top), top - p[1] * k + p[2] };
    };

    FilterSection digital { mapped (b), mapped (a) };
    digital.divideByLeadingDenominator();
    return digital;
}

/** One section of `bilinearPrewarped`, padded to the length of a digital section. */
FilterSection bilinearSectionPrewarped (const FilterSection& analog, double k)
{
    auto digital = substitute (analog, k);
    digital.normaliseDigital();
    return digital;
}

bool endsInZero (const SmallPoly& p) noexcept
{
    return p.count() > 0 && p[p.count() - 1] == 0.0;
}
} // namespace

FilterSection bilinearSection (FilterSection analog, double rate)
{
    // A shared root at s = 0 would map to a pole and a zero that both sit at z = 1, on the unit
    // circle. {1, 0, 0} over {1, 1, 0} becomes {1, 0} over {1, 1}.
    while (endsInZero (analog.numerator) && endsInZero (analog.denominator))
    {
        analog.numerator.removeLast();
        analog.denominator.removeLast();
    }

    analog.normalise();
    return substitute (analog, 2.0 * rate);
}

SectionCascade bilinearPrewarped (const SectionCascade& analog, double frequency, double sampleRate)
{
    // On the unit circle s becomes j·k·tan(π·f/sampleRate), which this k makes exactly j·f at
    // `frequency`. For 12000 at 48000 the tangent is 1, so k is 12000.
    const double k = frequency / std::tan (pi * frequency / sampleRate);
    auto digital = analog;

    for (auto& section : digital)
        section = bilinearSectionPrewarped (section, k);

    return digital;
}
} // namespace dsp1d::FilterDesign
