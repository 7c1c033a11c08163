#pragma once

#include "eq/design/SectionAnalysis.h"

/*
    The plain bilinear transform squeezes a response towards Nyquist. Each design here instead builds a new analog
    prototype whose transform meets the given section's magnitude at a few landmarks, and returns that transform.

    "The top" is the analog level at `nyquistFactor` times Nyquist, which the digital section takes at Nyquist.
    A result may be unstable or not finite; `discretise` tests for that.
*/
namespace dsp1d::FilterDesign
{
/** First order: holds DC, the top and the level halfway between them. */
FilterSection matchFirstOrder (const SectionAnalysis&, double nyquistFactor);

/** Holds DC, the top and three levels between them, one of them at `probe` if that is positive. */
FilterSection matchGeneral (const SectionAnalysis&, double nyquistFactor, double probe = -1.0);

/** Holds DC, the top, the first extremum and a level on its skirt. Falls back on `matchGeneral`. */
FilterSection matchPeak (const SectionAnalysis&, double nyquistFactor);

/** Holds DC and both extrema. */
FilterSection matchPeakAndDip (const SectionAnalysis&);

/** Holds DC, an exact zero at the first extremum and two levels on its skirt. */
FilterSection matchNotch (const SectionAnalysis&);

/** For a numerator b·s: holds the peak and two levels on its lower skirt. Falls back on `matchPeak`. */
FilterSection matchZeroDcPeak (const SectionAnalysis&, double nyquistFactor);

/** For a numerator a·s² + b·s: holds the peak and two levels far down its lower skirt. */
FilterSection matchBandPassPeak (const SectionAnalysis&);

/** For a numerator a·s² with a resonance: holds the peak and one level on the skirt. */
FilterSection matchHighPassPeak (const SectionAnalysis&);

/** For a numerator a·s² without a resonance: holds Nyquist and two levels on the skirt. */
FilterSection matchHighPass (const SectionAnalysis&);
} // namespace dsp1d::FilterDesign
