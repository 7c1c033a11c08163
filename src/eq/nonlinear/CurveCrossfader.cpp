/*
 * Keeps two curve tables and fades between them when the settings change. setParams() only stores
 * the settings and ends the window; the next valueAt() calls startWindow(), which decides whether
 * a fade runs. reset() skips the fade.
 */
#include "eq/nonlinear/CurveCrossfader.h"

#include "dsp/math/SampleTime.h"

#include <algorithm>

namespace dsp1d
{
CurveCrossfader::CurveCrossfader (double fadeMs) noexcept : windowMs (fadeMs)
{
    prepare (defaultSampleRate);
}

void CurveCrossfader::attachRectifier (const Curve::Rectifier::Ptr& rectifier) noexcept
{
    for (auto& curve : element)
    {
        curve.setRectifier (rectifier);
        curve.setParams (latest);
        curve.rebuildTable();
    }
}

void CurveCrossfader::prepare (double sampleRate) noexcept
{
    window = std::max (1, msToSamples (windowMs, sampleRate));
    reset();
}

void CurveCrossfader::setParams (const CurveParams& params) noexcept
{
    if (params == latest)
        return;

    latest = params;
    counter = window;
}

void CurveCrossfader::reset() noexcept
{
    crossfading = false;
    counter = window;
    giveLatestToCurrent();
}

// After a reset the current curve is up to date. A fade would then run between equal curves, and is left out.
void CurveCrossfader::startWindow() noexcept
{
    counter = 0;
    crossfading = element[current].getParams() != latest;
    if (crossfading)
    {
        // The other curve takes the new settings, and the old one keeps its table as the start of
        // the fade: with a window of 4 the new curve weighs 0, 0.25, 0.5 and 0.75, then stands
        // alone.
        current = 1 - current;
        giveLatestToCurrent();
    }
}

void CurveCrossfader::giveLatestToCurrent() noexcept
{
    if (element[current].setParams (latest))
        element[current].rebuildTable();
}
} // namespace dsp1d
