#pragma once

#include "eq/design/DesignMaths.h"
#include "eq/design/SectionCascade.h"

// The steps that all circuit models share: from knobs to wiper positions, and from polynomials to a cascade at the
// band's frequency.
namespace dsp1d::CircuitModel
{
using FilterDesign::gainOfDb;
using FilterDesign::polynomialAt;
using FilterDesign::rationalAt;

/** Keeps a wiper off the ends of its track, where a network would lose an order. */
inline double potPosition (double position, double margin = 0.001) noexcept
{
    return std::clamp (position, margin, 1.0 - margin);
}

/** The Q knob's wiper: 0 at Q 40 and above, √2 - 1 at Q 1, and 1 at Q 1/40 and below. */
inline double qPosition (double q) noexcept
{
    return std::exp2 (1.0 - FilterDesign::qControlPosition (q)) - 1.0;
}

/** N(S) / D(S) with S in radians per second, highest power first and of equal length, as sections in hertz. */
SectionCascade network (std::initializer_list<double> numerator, std::initializer_list<double> denominator);

/** Moves a cascade so that what lies at `nativeHz` comes to lie at `frequency`. */
SectionCascade moved (const SectionCascade& cascade, double nativeHz, double frequency);

/** The same, after making the cascade pass `referenceHz` at `referenceDb`. */
SectionCascade levelledAndMoved (SectionCascade cascade, double referenceHz, double nativeHz, double frequency,
                                 double referenceDb = 0.0);

/** The two usual reference frequencies. */
inline constexpr double atDc = 0.0, atTop = 30000.0;
} // namespace dsp1d::CircuitModel
