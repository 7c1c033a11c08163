/*
 * Turns the settings into the constants of a static compressor curve, evaluates that curve and
 * tabulates it. A level passes through the rectifier, the ratio, the law and the limiter, in that
 * order, and is negated at the end. New settings or a new rectifier refresh the constants but not
 * the table, which changes only in rebuildTable().
 */
#include "eq/nonlinear/ThresholdPrototype.h"

#include <algorithm>
#include <cmath>

namespace dsp1d::details
{
void ThresholdPrototype<double>::setRectifier (Rectifier::Ptr newRectifier) noexcept
{
    rectifier = std::move (newRectifier);
    updateCurve();
}

bool ThresholdPrototype<double>::setParams (const CurveParams& newParams) noexcept
{
    if (newParams == params)
        return false;

    params = newParams;
    updateCurve();
    return true;
}

void ThresholdPrototype<double>::updateCurve() noexcept
{
    const std::array values { params.ratio, params.rectifierScale, params.limit, params.limitKnee, params.shape };
    if (rectifier == nullptr || !std::ranges::all_of (values, [] (double value) { return std::isfinite (value); }))
        return;

    law.setShape (params.shape);
    dbPerRectifierUnit = std::max (params.rectifierScale, 0.5) / rectifier->scaleDivisor();
    // A ratio of 4 gives 0.75, so 12 dB over asks for 9 dB of reduction before the law and the
    // limit.
    reductionPerDb = (params.ratio - 1.0) / params.ratio;

    // Keeps the knee from starting below zero: a limit of 4 with a knee of 6 spans 0 to 8.
    const auto halfWidth = std::min (params.limit, params.limitKnee);
    limit = params.limit;
    kneeLow = limit - halfWidth;
    kneeHigh = limit + halfWidth;
}

// A parabola joins the line of slope 1 below the knee to the ceiling above it.
double ThresholdPrototype<double>::limited (double d) const noexcept
{
    if (d < kneeLow)
        return d;
    // With a knee from 54 to 66, 60 gives 60 - 36 / 24 = 58.5, and 66 meets the limit of 60.
    if (d < kneeHigh)
        return d - (d - kneeLow) * (d - kneeLow) / (2.0 * (kneeHigh - kneeLow));
    return limit;
}

double ThresholdPrototype<double>::evaluate (double levelDb) const noexcept
{
    const auto overDb = rectifier->rectify (levelDb / dbPerRectifierUnit) * dbPerRectifierUnit;
    return -limited (law.apply (reductionPerDb * overDb));
}

void ThresholdPrototype<double>::rebuildTable() noexcept
{
    const auto lowestLevelDb = rectifier->lowerBound() * dbPerRectifierUnit;
    const auto startDb = evaluate (lowestLevelDb);
    table.build (lowestLevelDb, highestLevelDb, [&] (double levelDb) { return evaluate (levelDb) - startDb; });
}
} // namespace dsp1d::details
