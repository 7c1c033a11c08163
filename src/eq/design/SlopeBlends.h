#pragma once

#include "eq/design/SectionCascade.h"

// Sections that take a prototype from one whole order (x = 0) to the next (x = 1), so that a slope control moves
// continuously.
namespace dsp1d::FilterDesign
{
/** Every coefficient moves in equal ratios; those that agree are kept. */
FilterSection blendSectionCoefficients (const FilterSection& lower, const FilterSection& higher, double x) noexcept;

/**
    From an odd low-pass order: grows its first-order section into a second-order one, following
    |lower|^(1-x)·|higher|^x.
*/
FilterSection blendLowPassLastSection (const FilterSection& lower, const FilterSection& higher, double x);

/** From an even low-pass order: fades in the first-order section `extra`, meeting |extra|^x at 1 and 2 Hz. */
FilterSection placeLowPassExtraSection (const FilterSection& extra, double x);

/** From an odd shelf order: grows its first-order section into a second-order one. */
FilterSection blendShelfLastSection (const FilterSection& lower, const FilterSection& higher, double x);

/**
    From an even shelf order: the first-order shelf that completes `blended` to the full gain and keeps its midpoint
    level.
*/
FilterSection placeShelfExtraSection (double gain, const SectionCascade& higher, const SectionCascade& lower,
                                      double order, const SectionCascade& blended);

/** Where a shelf prototype of this linear gain and continuous order has made half its change in decibels. */
double shelfMidpoint (double gain, double order) noexcept;
} // namespace dsp1d::FilterDesign
