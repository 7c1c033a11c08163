/*
 * Turns network polynomials given in radians per second into cascades in hertz, sets their level
 * and moves them to the band's frequency.
 */
#include "eq/circuits/Network.h"

#include "eq/design/Factoring.h"

namespace dsp1d::CircuitModel
{
namespace
{
auto inHertz (std::initializer_list<double> angular)
{
    FixedCapacityArray<double, FilterDesign::maxPolynomialDegree + 1> poly (angular);
    double power = 1.0;

    // The last coefficient belongs to power 0, so the factor starts at 1 and gains 2π per step: {
    // a, b, c } becomes { 4π²a, 2πb, c }.
    for (int i = poly.size() - 1; i >= 0; --i, power *= FilterDesign::twoPi)
        poly[i] *= power;

    return poly;
}
} // namespace

SectionCascade network (std::initializer_list<double> numerator, std::initializer_list<double> denominator)
{
    auto cascade = FilterDesign::polynomialsToCascade (inHertz (numerator), inHertz (denominator));
    cascade.normalise();
    return cascade;
}

SectionCascade moved (const SectionCascade& cascade, double nativeHz, double frequency)
{
    return scaledInFrequency (cascade, frequency / nativeHz);
}

SectionCascade levelledAndMoved (SectionCascade cascade, double referenceHz, double nativeHz, double frequency,
                                 double referenceDb)
{
    // The reference lies on the native frequency scale, so the level has to be set before the
    // move.
    cascade.setLevelAt (referenceHz, gainOfDb (referenceDb));
    return moved (cascade, nativeHz, frequency);
}
} // namespace dsp1d::CircuitModel
