#pragma once

#include "eq/design/SectionCascade.h"

#include <optional>

// From analog to digital with the magnitude matched up to Nyquist. `rate` is in the analog sections' own unit of
// frequency, and the tolerances expect their features near 1.
namespace dsp1d::FilterDesign
{
struct MatchOptions
{
    /** The digital level at Nyquist is the analog level at this fraction of Nyquist. */
    double nyquistFactor = 1.0;

    /** If positive, a frequency whose level second-order sections without an extremum hold. */
    double probe = -1.0;
};

/** Finite coefficients, and both poles strictly inside the unit circle. */
bool isStable (const FilterSection& digital) noexcept;

/** Picks the matched design that suits a normalised second-order section's numerator and extrema. */
FilterSection discretiseSecondOrder (const FilterSection& analog, double rate, MatchOptions = {});

/** Any normalised section. A filter keeps its polarity; a plain gain comes out positive, with two coefficients. */
FilterSection discretiseSection (FilterSection analog, double rate, MatchOptions = {});

/** Section by section. Gives nothing if one of them comes out unstable. */
std::optional<SectionCascade> discretise (const SectionCascade& analog, double rate, MatchOptions = {});
} // namespace dsp1d::FilterDesign
