/*
 * Looks up a cascade by gain in fitted tables, then moves it from a fixed reference frequency to
 * the requested one, held within limits.
 */
#include "eq/circuits/CircuitModel.h"
#include "eq/circuits/FittedCurves.h"
#include "eq/circuits/Network.h"
#include "eq/circuits/SectionTable.h"

namespace dsp1d::CircuitModel
{
namespace
{
SectionCascade lookUp (std::span<const double> gains, std::span<const double> sections, double gainDb)
{
    // The table has two axes; one column, always read at its own position, leaves gain as the only
    // variable.
    constexpr double onlyColumn[] { 1.0 };
    return FilterDesign::interpolateTable (onlyColumn, gains, sections, 2 * SmallPoly::capacity, onlyColumn[0], gainDb);
}
} // namespace

SectionCascade blueLow (double frequency, double gainDb, double q)
{
    // The bandwidth runs from a quarter at Q 40 to one and a half at Q 1/40.
    const double widening = 1.0 - 2.0 * FilterDesign::qControlPosition (q);

    auto cascade = lookUp (fitted::blueLowGains, fitted::blueLowSections, gainDb);
    // The two slopes meet at a factor of 1, so the width has no jump there: -1 gives 0.25, and 1
    // gives 1.5.
    cascade.section (0).scaleMiddle (1.0 + (widening <= 0.0 ? 0.75 : 0.5) * widening);
    return moved (cascade, 220.0, std::clamp (frequency, 10.0, 2000.0));
}

SectionCascade blueHigh (double frequency, double gainDb)
{
    return moved (lookUp (fitted::blueHighGains, fitted::blueHighSections, gainDb), 2500.0,
                  std::clamp (frequency, 1000.0, 30000.0));
}
} // namespace dsp1d::CircuitModel
