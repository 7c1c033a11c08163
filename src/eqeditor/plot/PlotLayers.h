#pragma once

#include "canvas/plots/CurvePlot.h"
#include "eqeditor/plot/PlotFrame.h"

// The layers that the EQ's plot and the tone matching's have in common. Render thread.
namespace equi
{
/** The centre colour takes `centreProportion` of the height, and blends into the other two. */
void drawPlotBackground (SimpleCanvas&, const PlotFrame&, juce::Colour top, juce::Colour centre, juce::Colour bottom,
                         float centreProportion);

/** The y of a horizontal line at a position, on the centre of a pixel. */
float gridLineY (const PlotFrame&, float position);

/** Lines that fade to the edge colour outside these proportions of the width (x) and the height (y). */
void drawFadingGrid (SimpleCanvas&, const PlotFrame&, std::span<const float> xs, std::span<const float> ys,
                     juce::Colour edge, juce::Colour centre, juce::Point<float> centreProportions);

void drawZeroLine (SimpleCanvas&, const PlotFrame&);

/** The label, in the right margin, of the grid line at a position. */
TextRun levelLabelRun (const PlotFrame&, float db, float position);

/** An analyser's curve across a panel. Which of its points are drawn is chosen anew only every few frames.
    The analyser runs for as long as this lives. */
class LiveSpectrum
{
public:
    struct Look
    {
        juce::Colour line, fill, bottomFill;
        float lineWidth;
        float topProportion; ///< Of the height, down to which the fill keeps its colour.
    };

    LiveSpectrum (dsp1d::SpectrumDisplayKernel& source, dsp1d::FreqAxis& axis) : plot (source, axis) {}

    void draw (SimpleCanvas&, const PlotFrame&, const Look&);

private:
    const std::vector<unsigned>& choosePoints (const std::vector<float>& values);

    agui::CurvePlot plot;
    std::vector<unsigned> points;
    unsigned paintCount = 0;
};
} // namespace equi
