#pragma once

#include "eq/design/EQFilterType.h"
#include "eq/design/SectionCascade.h"

// From a band's settings to its filters. These functions keep no state and allocate nothing, so any thread may call
// them, the audio thread included. The slope counts in units of 6 dB/oct (0 to 1 for the percent shapes); frequencies
// and rates are positive, in hertz.
namespace dsp1d
{
namespace FilterDesign
{
/** The band's normalised analog design. An id without a shape of its own gives a 12 dB/oct bell. */
SectionCascade designAnalogBand (EQFilterType type, double slope, double frequency, double q, double gainDb);
} // namespace FilterDesign

/**
    Designs a band in both domains: `analog` at `gainDb`, and `digital` at `digitalGainDb`.

    The walls and all-passes use the bilinear transform. All other shapes are matched to the analog magnitude and
    multiplied by `scale`; should that come out unstable, `digital` is left empty and `*unstable` is set.
*/
void designBand (SectionCascade& digital, SectionCascade& analog, EQFilterType type, double slope, double frequency,
                 double q, double gainDb, double digitalGainDb, double sampleRate, double scale = 1.0,
                 bool* unstable = nullptr);
} // namespace dsp1d
