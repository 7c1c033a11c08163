#pragma once

#include "eq/design/SectionCascade.h"

namespace dsp1d::FilterDesign
{
/**
    Maps an analog section in radians per unit of time by s = 2·rate·(1 - z⁻¹)/(1 + z⁻¹), after cancelling common powers
    of s.
*/
FilterSection bilinearSection (FilterSection analog, double rate);

/** Maps an analog cascade in hertz so that its response at `frequency`, which lies below Nyquist, is kept exactly. */
SectionCascade bilinearPrewarped (const SectionCascade& analog, double frequency, double sampleRate);
} // namespace dsp1d::FilterDesign
