/*
 * Shows which part of the spectrum is being monitored by leaving a clear range in a mask, and
 * covers the whole panel when the EQ is bypassed. update works out the state afresh on each call;
 * followSelection stops the monitoring of a band that is no longer selected.
 */
#include "eqeditor/eq/MonitorMask.h"

#include "eq/design/EQShape.h"

namespace equi
{
using namespace dsp1d;

namespace
{
// A free-running relation or detector filter is a band-pass with its own frequency and Q. Without
// free mode, relation has no region, while detector falls through to the region of the band's own
// shape.
std::optional<EQShape::RegionFilter> regionOf (const BandParams& params, MonitorMode mode)
{
    using Id = BandParamId;

    const auto freeBand = [&] (Id frequency, Id q) {
        return EQShape::RegionFilter { EQFilterType::bandPass, params.value (frequency), params.value (q) };
    };

    if (mode == MonitorMode::relation && params.isOn (Id::relationFreeMode))
        return freeBand (Id::relationFrequency, Id::relationQ);

    if (mode == MonitorMode::detector && params.isOn (Id::detectorFreeMode))
        return freeBand (Id::detectorFrequency, Id::detectorQ);

    if (mode == MonitorMode::off || mode == MonitorMode::relation)
        return std::nullopt;

    return EQShape::regionFilterFor (params.type(), params.value (Id::frequency), params.value (Id::q));
}
} // namespace

std::optional<juce::Range<float>> monitoredRange (const EqViewModel& viewModel)
{
    constexpr juce::Range wholeRange (0.02f, 0.98f);
    const auto monitor = MonitorState::fromWord (viewModel.kernel().getMonitorState());

    // Only the selected band's monitor is shown.
    if (monitor.band != viewModel.lastSelected())
        return std::nullopt;

    const auto region = regionOf (viewModel.bandParams (monitor.band), monitor.mode);

    if (!region)
        return std::nullopt;

    const auto hz = float (region->frequency), q = float (region->q);

    // Positions run from 0 at the left to 1 at the right, so a low-pass clears from 0 up to its
    // frequency, and a high-pass from there to 1.
    if (region->type == EQFilterType::bandPass)
        return juce::Range (viewModel.lowerBandEdgePosition (hz, q), viewModel.upperBandEdgePosition (hz, q));
    if (region->type == EQFilterType::lowPass)
        return juce::Range (0.0f, viewModel.freqToPosition (hz, false));
    if (region->type == EQFilterType::highPass)
        return juce::Range (viewModel.freqToPosition (hz, false), 1.0f);

    return wholeRange;
}

void MonitorMask::followSelection()
{
    const int before = std::exchange (monitoredBand, viewModel.lastSelected());

    // Does nothing if the selection is unchanged or there was no band before.
    if (before != monitoredBand && before != noBand)
        viewModel.kernel().setMonitorBand (before, MonitorMode::off);
}

void MonitorMask::update (const PlotFrame& frame)
{
    const bool isBypassed = viewModel.kernel().getParam (ZEQKernel::bypassId)->isOn();
    // Bypass overrides any range, so the two branches below can't both apply.
    const auto range = isBypassed ? std::nullopt : monitoredRange (viewModel);

    setClearRangeEnabled (range.has_value());
    setBlocksMouse (isBypassed);
    setVisible (isBypassed || range);

    if (isBypassed)
    {
        toFront (false);
    }
    else if (range)
    {
        toBack();
        setClearRange (frame.toX (range->getStart()), frame.toX (range->getEnd()));
    }
}
} // namespace equi
