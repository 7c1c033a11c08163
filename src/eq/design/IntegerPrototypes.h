#pragma once

#include "eq/design/SectionCascade.h"

// Analog prototypes of whole order, at 1 Hz. Orders beyond 32 throw `miniwl::Exception`.
namespace dsp1d::FilterDesign
{
/** Q sharpens the least damped pole pair; Q = 1 is the plain Butterworth response. Order 0 is empty. */
SectionCascade butterworthLowPass (int order, double q);

/** A Butterworth low shelf: `gainDb` at DC, 0 dB above its poles at 1 Hz. */
SectionCascade shelfSections (int order, double q, double gainDb);

/** A 16th-order Chebyshev low-pass with 0.01 dB of ripple. */
SectionCascade wallLowPass();
} // namespace dsp1d::FilterDesign
