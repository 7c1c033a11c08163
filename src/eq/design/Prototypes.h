#pragma once

#include "eq/design/IntegerPrototypes.h"

// The analog designs behind the basic band shapes. Slopes count in units of 6 dB/oct and may be fractional;
// those without a frequency argument lie at 1 Hz.
namespace dsp1d::FilterDesign
{
/**
    Slope 0 (empty) to 32. Below 1, `shelfCount` shelves two octaves apart give back part of a first-order roll-off;
    above 1, the fraction shapes the knee.
*/
SectionCascade lowPassPrototype (double slope, double q, int shelfCount = 6);

/** A low shelf of order 1 to 32 with its poles near 1 Hz. */
SectionCascade shelfPrototype (double order, double q, double gainDb);

/** Slope 1 to 16, with half the gain at `frequency`. */
SectionCascade lowShelf (double slope, double frequency, double q, double gainDb);
SectionCascade highShelf (double slope, double frequency, double q, double gainDb);

/** Slope 2 is the ordinary bell; up to 16, the skirts get steeper. */
SectionCascade bellPrototype (double slope, double frequency, double q, double gainDb);

/** Two bells of half the gain, which move apart as `amount` goes from 0 to 1. */
SectionCascade flatTopPrototype (double frequency, double q, double gainDb, double amount);

/** A steep bell on top of a flat one: a narrow blade with a wide foot. */
SectionCascade swordPrototype (double frequency, double q, double gainDb);

/** A straight tilt through 500 Hz that rises by a sixth of `gainDb` per octave. */
SectionCascade flatTiltPrototype (double gainDb);

/** The order is the slope's whole part. An odd order keeps the polarity of the lows, or else of the highs. */
SectionCascade allPassPrototype (double slope, double frequency, double q, bool keepLowPolarity);
} // namespace dsp1d::FilterDesign
