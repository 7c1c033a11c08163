/*
 * Draws the shared layers of a plot: background, fading grid, zero line, level labels and a live
 * spectrum. The free functions derive their geometry from the frame at each call and keep nothing.
 * LiveSpectrum does keep state: its paint counter and its last choice of points carry over from
 * one draw to the next.
 */
#include "eqeditor/plot/PlotLayers.h"

#include "eqeditor/plot/AxisTexts.h"
#include "eqeditor/plot/FrequencyStrip.h"
#include "eqmodel/SimplifyCurve.h"

namespace equi
{
namespace
{
/** The panel above the strip of frequency labels. */
juce::Rectangle<float> backgroundOf (const PlotFrame& frame)
{
    return juce::Rectangle (frame.width, frame.height).withTrimmedBottom (PlotFrame::margin).toFloat();
}

/** What is left at each end of a length whose middle takes this proportion. */
float edgeRatio (float centreProportion)
{
    // A centre of 0.5 leaves 0.25 at each end.
    return (1.0f - centreProportion) / 2.0f;
}
} // namespace

void drawPlotBackground (SimpleCanvas& canvas, const PlotFrame& frame, juce::Colour top, juce::Colour centre,
                         juce::Colour bottom, float centreProportion)
{
    canvas.fillEqBackground (backgroundOf (frame), top, centre, bottom, edgeRatio (centreProportion));
}

float gridLineY (const PlotFrame& frame, float position)
{
    return std::floor (frame.toY (position)) + 0.5f;
}

void drawFadingGrid (SimpleCanvas& canvas, const PlotFrame& frame, std::span<const float> xs, std::span<const float> ys,
                     juce::Colour edge, juce::Colour centre, juce::Point<float> centreProportions)
{
    // The gradient runs from the top left corner to this point. With proportions of 0.5 and 0.8 it
    // lies a quarter of the way across and a tenth of the way down the background.
    const auto fadeSize =
        backgroundOf (frame).getRelativePoint (edgeRatio (centreProportions.x), edgeRatio (centreProportions.y));

    canvas.setLineWidth (1.0f);
    canvas.setLinearGradient (edge, {}, centre, fadeSize);
    canvas.drawEqGrid (xs, ys);
}

void drawZeroLine (SimpleCanvas& canvas, const PlotFrame& frame)
{
    // Uses the rounding of the grid lines, so the zero line covers a grid line at position 0.5
    // exactly.
    const float y = gridLineY (frame, 0.5f);

    canvas.setLineWidth (1.0f);
    canvas.setColour (juce::Colour (100, 100, 100));
    canvas.strokePolyline ({ { { 0.0f, y }, { float (frame.width), y } } });
}

TextRun levelLabelRun (const PlotFrame& frame, float db, float position)
{
    constexpr float lift = 3.0f;
    // Centred in the right margin: at a width of 800 the x is 790. The lift raises the text's
    // centre 3 pixels above the line.
    return centredRun (levelLabel (db), float (frame.width) - float (PlotFrame::margin) / 2.0f,
                       gridLineY (frame, position) - lift);
}

void LiveSpectrum::draw (SimpleCanvas& canvas, const PlotFrame& frame, const Look& look)
{
    const auto always = [] (auto value) { return [value] (int) { return value; }; };
    plot.strokeColour = always (look.line);
    plot.fillTopColour = always (look.fill);
    plot.fillBottomColour = always (look.bottomFill);
    plot.fillGradientStart = always (look.topProportion);
    plot.lineWidth = look.lineWidth;

    const juce::Rectangle bounds (frame.width, frame.height);
    plot.draw (canvas, bounds, bounds.reduced (PlotFrame::margin, 0).withTop (PlotFrame::margin), 1,
               [this] (const std::vector<float>& values) { return choosePoints (values); });
    // Counted after drawing, so the first paint has count 0 and makes a choice.
    ++paintCount;
}

const std::vector<unsigned>& LiveSpectrum::choosePoints (const std::vector<float>& values)
{
    // The indices are reused for up to three further paints. A curve that needs fewer than 10
    // points is simplified again at each paint, so a flat one gains detail as soon as the signal
    // returns.
    constexpr unsigned framesPerChoice = 4, fewestToKeep = 10;
    constexpr float tolerance = 0.001f;
    constexpr int maxPasses = 64;

    // The last point is always chosen, so it tells of a change of size.
    if (paintCount % framesPerChoice == 0 || points.size() < fewestToKeep || points.back() + 1 != values.size())
        points = simplifyCurve (values, tolerance, maxPasses);

    return points;
}
} // namespace equi
