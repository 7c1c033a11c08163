#pragma once

#include "eqeditor/plot/PlotFrame.h"
#include "eqmodel/eq/ViewModel.h"

#include <optional>

namespace equi
{
/** A handle can be grabbed from this many pixels away. */
inline constexpr float handleRadius = 15.0f;

/** The total curves, one for each `dsp1d::ChannelPick`, with a value for each pixel column. Some are empty. */
inline constexpr std::size_t numTotalCurves = 5;
using TotalCurves = std::array<EqViewModel::Curve, numTotalCurves>;

TotalCurves totalCurvesOf (const EqViewModel&);

/** A total curve under the mouse, from which a drag would pull a new band. */
struct CurvePick
{
    dsp1d::ChannelPick channel;
    float y;
    bool overlapsPartner; ///< The curve of the other channel of its pair runs through the same spot.
};

/** The nearest of the curves that pass close to a point of the panel. None where a handle or its tab is in the way. */
std::optional<CurvePick> curveNearPoint (const EqViewModel&, const PlotFrame&, const TotalCurves&, juce::Point<int>,
                                         float lineThickness);
} // namespace equi
