/*
 * Evaluates response curves only when the view model's revision has moved, and hands out
 * references to the stored results. Each band has its own revision, and the totals have one for
 * all bands. Thinning picks the columns to draw.
 */
#include "eqeditor/eq/CurveCache.h"

#include "eqmodel/SimplifyCurve.h"

namespace equi
{
namespace
{
CurveCache::Columns thinned (const EqViewModel::Curve& curve)
{
    constexpr float tolerance = 0.0002f;
    constexpr int maxPasses = 128;
    return simplifyCurve (curve, tolerance, maxPasses);
}
} // namespace

const CurveCache::Band& CurveCache::band (int index)
{
    auto& entry = bands[std::size_t (index)];

    // An entry starts without a revision, so the first call evaluates. The cast assigns only the
    // curves and keeps the revision just stored.
    if (entry.moveTo (viewModel.curveRevision (index)))
        static_cast<Band&> (entry) = evaluate (index);

    return entry;
}

CurveCache::Band CurveCache::evaluate (int index) const
{
    Band curves;
    curves.still = viewModel.bandResponse (index, false);
    curves.columns = thinned (curves.still);

    if (!viewModel.bandParams (index).isOn (dsp1d::BandParamId::dynamicOn))
        return curves;

    curves.above = viewModel.bandDynamicAboveResponse (index, false);
    curves.below = viewModel.bandDynamicBelowResponse (index, false);

    for (auto* curve : { &curves.below, &curves.above })
    {
        // The panel may have been resized in between. The next frame will be right again.
        curve->resize (curves.still.size());

        // One list of columns serves all three curves, so the longest is kept.
        if (auto columns = thinned (*curve); columns.size() > curves.columns.size())
            curves.columns = std::move (columns);
    }

    return curves;
}

const CurveCache::Totals& CurveCache::totals()
{
    const auto isDynamic = [this] (int index) { return viewModel.bandParams (index).isDynamic(); };

    // moveTo stands first so that it runs on each call and records the revision, even with a
    // dynamic band.
    if (total.moveTo (viewModel.curveRevision()) || std::ranges::any_of (viewModel.usedBands(), isDynamic))
    {
        total.curves = totalCurvesOf (viewModel);
        std::ranges::transform (total.curves, total.columns.begin(), thinned);
    }

    return total;
}
} // namespace equi
