/*
 * Carries a cascade over to digital one section at a time, and gives up the whole result if one
 * section is unstable. A section loses its sign first and gets it back last, so the designs in
 * between see a positive numerator. Second-order sections are analysed once; the zeros of the
 * numerator and the number of extrema then pick a matched design, with `matchGeneral` as the
 * fallback.
 */
#include "eq/design/Discretise.h"

#include "eq/design/MatchedDesigns.h"

#include <cmath>

namespace dsp1d::FilterDesign
{
namespace
{
FilterSection discretiseHighPassType (const SectionAnalysis& h)
{
    return h.extrema.isEmpty() ? matchHighPass (h) : matchHighPassPeak (h);
}

FilterSection discretiseBandPassType (const SectionAnalysis& h)
{
    const auto general = matchGeneral (h, 1.0);

    if (h.extrema.isEmpty())
        return general;

    const auto peak = matchBandPassPeak (h);
    // The peak design wins only with a strictly smaller skirt error; a tie keeps the general one.
    return h.skirtError (general) > h.skirtError (peak) ? peak : general;
}

FilterSection chooseTwoExtremaDesign (const SectionAnalysis& h, double nyquistFactor)
{
    const auto peak = matchPeak (h, nyquistFactor);

    // Two extrema at practically the same level leave no separate peak and dip to hold, so the
    // single-peak design is enough.
    if (std::abs (h.level (h.extrema[0]) - h.level (h.extrema[1])) < 1e-10)
        return peak;

    const auto peakAndDip = matchPeakAndDip (h);
    return !isStable (peakAndDip) || h.extremaError (peakAndDip) > h.extremaError (peak) ? peak : peakAndDip;
}

FilterSection chooseDesign (const SectionAnalysis& h, MatchOptions options)
{
    const auto& b = h.analog.numerator;

    // This test has to come first: b₀s² alone would also pass the next one. A numerator of b₁s
    // alone, with b₀ = 0, passes neither and is sorted by its extrema. The designs for these two
    // types take no options.
    if (b[2] == 0.0 && b[1] == 0.0)
        return discretiseHighPassType (h);

    if (b[2] == 0.0 && b[0] != 0.0)
        return discretiseBandPassType (h);

    if (h.extrema.isEmpty())
        return matchGeneral (h, options.nyquistFactor, options.probe);

    if (h.extrema.size() == 2)
        return chooseTwoExtremaDesign (h, options.nyquistFactor);

    if (h.level (h.extrema[0]) < SectionAnalysis::nullLevel)
        return matchNotch (h);

    return h.level (0.0) == 0.0 ? matchZeroDcPeak (h, options.nyquistFactor) : matchPeak (h, options.nyquistFactor);
}
} // namespace

bool isStable (const FilterSection& digital) noexcept
{
    // One infinite or NaN coefficient makes the sum non-finite, so a single test covers the
    // numerator. NaN in the denominator fails the comparisons. Poles on the unit circle fail too,
    // as with a = {1, -2, 1}, where |a₂| is not below 1.
    const auto& [b, a] = digital;
    const double a1 = a[1] / a[0], a2 = a[2] / a[0];

    // The stability triangle.
    return std::isfinite (b[0] + b[1] + b[2]) && std::abs (a2) < 1.0 && std::abs (a1) < 1.0 + a2;
}

FilterSection discretiseSecondOrder (const FilterSection& analog, double rate, MatchOptions options)
{
    const SectionAnalysis analysis (analog, rate);
    auto digital = chooseDesign (analysis, options);

    // The designs that hold an extremum can break down on one that barely stands out.
    if (!isStable (digital))
        digital = matchGeneral (analysis, options.nyquistFactor, options.probe);

    digital.normaliseDigital();
    return digital;
}

FilterSection discretiseSection (FilterSection analog, double rate, MatchOptions options)
{
    const bool positive = analog.numeratorPositive();
    analog.makeNumeratorPositive();

    // Both early returns skip `matchNumeratorSign`, which is why a plain gain comes out positive.
    if (analog.numerator == analog.denominator)
        return FilterSection::constant (1.0);

    if (analog.isPureGain())
        return FilterSection::constant (analog.numerator[0] / analog.denominator[0]);

    // The probe reaches second-order sections only; a first-order match takes just the Nyquist
    // factor.
    auto digital = analog.length() == 3 ? discretiseSecondOrder (analog, rate, options)
                                        : matchFirstOrder ({ analog, rate }, options.nyquistFactor);
    digital.normaliseDigital();
    digital.matchNumeratorSign (positive);
    return digital;
}

std::optional<SectionCascade> discretise (const SectionCascade& analog, double rate, MatchOptions options)
{
    auto digital = analog;

    for (auto& section : digital)
    {
        section = discretiseSection (section, rate, options);

        if (!isStable (section))
            return std::nullopt;
    }

    return digital;
}
} // namespace dsp1d::FilterDesign
