#pragma once

#include "eq/design/SectionCascade.h"

/**
    The vintage band shapes. Each returns a normalised analog cascade at the band's frequency, in hertz.
    They keep no state and allocate nothing. Their knobs have end stops: settings beyond those change nothing.

    "BritN", "VT", "Tone" and all the high- and low-passes are network equations. The other "E" and "G" shapes, "250"
    and "Blue" are curves fitted to response tables by tools/fit_curves.py; between and beyond those they interpolate.
*/
namespace dsp1d::CircuitModel
{
// "E" and "G": every cut mirrors its boost.
SectionCascade eHp (double frequency);
SectionCascade eLs (double frequency, double gainDb);
SectionCascade eLowBell (double frequency, double gainDb);
SectionCascade eLmf (double frequency, double gainDb, double q);
SectionCascade eHmf (double frequency, double gainDb, double q);
SectionCascade eHighBell (double frequency, double gainDb);
SectionCascade eHs (double frequency, double gainDb);
SectionCascade eLp (double frequency);

SectionCascade gHp (double frequency);
SectionCascade gLs (double frequency, double gainDb);
SectionCascade gLmf (double frequency, double gainDb, double q);
SectionCascade gHmf (double frequency, double gainDb, double q);
SectionCascade gHs (double frequency, double gainDb);
SectionCascade gLp (double frequency);

// "BritN": the shelves overshoot beyond their corners, and the high shelf is not quite flat at 0 dB.
SectionCascade britnHp (double frequency);
SectionCascade britnLs (double frequency, double gainDb);
SectionCascade britnBell (double frequency, double gainDb, double q);
SectionCascade britnHs (double frequency, double gainDb);

/** Where `britnBell` puts its peak, given its limited range. */
double britnBellFrequency (double frequency) noexcept;

// "250": the knobs stop short of ±15 dB, and cuts go deeper than boosts.
SectionCascade ls250 (double frequency, double gainDb, double q);
SectionCascade bell250 (double frequency, double gainDb, double q);
SectionCascade hs250 (double frequency, double gainDb, double q);

// "VT": passive networks that either boost or cut.
SectionCascade vtHp (double frequency);
SectionCascade vtLp (double frequency);

/** Boosts only. `attenuation`, 0 to 1, works a second knob that cuts the lows at the same time. */
SectionCascade vtLs (double frequency, double gainDb, double attenuation);
SectionCascade vtBoost (double frequency, double gainDb, double q);
SectionCascade vtAtten (double frequency, double gainDb);

/** Each has a boost network of its own, which ignores Q; both cut with `vtCut`. */
SectionCascade vtLmf (double frequency, double gainDb, double q);
SectionCascade vtHmf (double frequency, double gainDb, double q);
SectionCascade vtCut (double frequency, double gainDb, double q);

// "Tone": bass and treble controls. The bass control always takes 2.1 dB off the very top.
SectionCascade toneLow (double frequency, double gainDb);
SectionCascade toneHigh (double frequency, double gainDb);

// "Blue": boosts looked up in a table, and never flat.
SectionCascade blueLow (double frequency, double gainDb, double q);
SectionCascade blueHigh (double frequency, double gainDb);
} // namespace dsp1d::CircuitModel
