#pragma once

#include "canvas/SimpleCanvas.h"
#include "eqeditor/eq/PanelScene.h"
#include "eqeditor/plot/PlotFrame.h"
#include "eqmodel/eq/ViewModel.h"

namespace equi
{
/** What the layers of one frame of the curve panel share. */
struct PaintPass
{
    SimpleCanvas& canvas;
    const EqViewModel& viewModel;
    const SettingsCopy& settings;
    const PointerState& pointer;
    PlotFrame frame;
    float scale; ///< Device pixels to a logical pixel.
    int pixFontId, normFontId;

    juce::Point<float> centreOf (const BandHandle& handle) const noexcept
    {
        return { frame.toX (handle.x), frame.toY (handle.y) };
    }
};
} // namespace equi
