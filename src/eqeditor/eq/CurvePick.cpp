/*
 * Samples the total curves of all channels and finds the one nearest the mouse. A handle under the
 * point takes precedence, so the curves are tried only where no band is hit.
 */
#include "eqeditor/eq/CurvePick.h"

namespace equi
{
TotalCurves totalCurvesOf (const EqViewModel& viewModel)
{
    TotalCurves curves;

    for (std::size_t channel = 0; channel < curves.size(); ++channel)
        curves[channel] = viewModel.totalResponse (false, dsp1d::ChannelPick (channel));

    return curves;
}

std::optional<CurvePick> curveNearPoint (const EqViewModel& viewModel, const PlotFrame& frame,
                                         const TotalCurves& curves, juce::Point<int> point, float lineThickness)
{
    constexpr float reach = 5.0f, justOverRadius = handleRadius + 0.00003f;
    // Channel 0 is its own partner and so never overlaps; 1 pairs with 2, and 3 with 4.
    constexpr std::array<std::size_t, numTotalCurves> partnerOf { 0, 2, 1, 4, 3 };

    const auto inPlot = PlotFrame::inPlot (point.toFloat());

    if (point.x < 0 || point.y < 0
        || viewModel.hitTestBand (inPlot, frame.plotWidth(), frame.plotHeight(), justOverRadius).band != noBand)
        return std::nullopt;

    const auto distanceTo = [&] (float y) { return std::abs (y - float (point.y)); };

    const auto yIfNear = [&] (const EqViewModel::Curve& curve) -> std::optional<float>
    {
        // One column past the end is let through and clamped below: with 800 values, x = 800 reads
        // value 799.
        if (curve.empty() || std::size_t (point.x) > curve.size())
            return std::nullopt;

        const float y = frame.toY (curve[std::min (std::size_t (point.x), curve.size() - 1)]);
        return distanceTo (y) <= reach ? std::optional (y) : std::nullopt;
    };

    std::optional<CurvePick> nearest;

    for (std::size_t channel = 0; channel < curves.size(); ++channel)
    {
        const auto y = yIfNear (curves[channel]), partnerY = yIfNear (curves[partnerOf[channel]]);

        // The strict comparison leaves a tie to the lower channel. An overlap needs the partner
        // within reach of the mouse as well.
        if (y && (!nearest || distanceTo (*y) < distanceTo (nearest->y)))
            nearest = { dsp1d::ChannelPick (channel), *y,
                        partnerOf[channel] != channel && partnerY && std::abs (*y - *partnerY) <= lineThickness };
    }

    return nearest;
}
} // namespace equi
