#pragma once

#include "eq/design/SectionCascade.h"

// The classic frequency transforms, from and to analog cascades whose features lie at 1 Hz.
namespace dsp1d::FilterDesign
{
/** s → 1/s */
SectionCascade lowPassToHighPass (const SectionCascade& prototype);

/** s → Q·(s² + 1)/s */
SectionCascade lowPassToBandPass (const SectionCascade& prototype, double q);

/** s → (s/Q)/(s² + 1) */
SectionCascade lowPassToBandStop (const SectionCascade& prototype, double q);
} // namespace dsp1d::FilterDesign
