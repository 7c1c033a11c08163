/*
 * Paints one frame of the curve panel, layer by layer from the background to the frequency axis,
 * so that what comes later covers what came before. paint() first takes the current axis from the
 * view model, then hands the same PaintPass to one drawing function after another; those functions
 * keep no state of their own. The axis is a member because both spectra are given a reference to
 * it at construction. The result of drawing the total curves decides which band type the mouse
 * text names, so those two steps must stay in that order.
 */
#include "eqeditor/eq/PanelPainter.h"

#include "eqeditor/eq/BandLayers.h"
#include "eqeditor/plot/AxisTexts.h"
#include "eqeditor/plot/FrequencyStrip.h"

namespace equi
{
using juce::Colour;
using Point = juce::Point<float>;

namespace
{
/** To the right of x if the plot has room there, or else to the left. */
float besideX (const PlotFrame& frame, float x, float distance)
{
    // The room to the right must exceed twice the distance, because callers centre their text on
    // the result and half of it reaches further out. With the right edge at 1000 and a distance of
    // 40, x = 900 gives 940, but x = 930 leaves only 70 and gives 890.
    return frame.toX (1.0f) - x > 2.0f * distance ? x + distance : x - distance;
}

void drawBackground (const PaintPass& pass)
{
    drawPlotBackground (pass.canvas, pass.frame, pass.settings.colour (Settings::backgroundTopColour),
                        pass.settings.colour (Settings::backgroundCentreColour),
                        pass.settings.colour (Settings::backgroundBottomColour),
                        pass.settings.number (Settings::backgroundCentrePercentage));
}

void drawCrossLines (const PaintPass& pass, Point through, Colour colour)
{
    // Moves a coordinate to half a step of 1 / scale, so that a thin line fills one row of device
    // pixels rather than blurring over two. At scale 2, 10.2 becomes 21.4, is rounded to 21 and
    // ends as 21.5 / 2 = 10.75.
    const auto snap = [&] (float value) { return (std::round ((value + 0.5f) * pass.scale) + 0.5f) / pass.scale; };
    // A point outside the plot still gets its lines, held at the nearest edge.
    const auto point = pass.frame.clamped (through);
    const float x = snap (point.x), y = snap (point.y);

    PolygonList lines;
    lines.add (Polyline { { { x, 0.0f }, { x, float (pass.frame.height) } } });
    lines.add (Polyline { { { 0.0f, y }, { float (pass.frame.width), y } } });

    pass.canvas.setColour (colour);
    pass.canvas.setLineWidth (1.0f);
    pass.canvas.strokePolylines (lines);
}

void drawBandReadout (const PaintPass& pass, const BandHandle& handle)
{
    constexpr float sideways = 40.0f, lineHeight = 15.0f, above = 12.0f, below = 10.0f;
    const auto centre = pass.centreOf (handle);
    const float x = besideX (pass.frame, centre.x, sideways);
    // The text goes to the outer side of the handle: under it in the lower half of the plot, over
    // it in the upper half. This y is that of the frequency, and a gain stands one line higher. A
    // handle with gain at y = 300 in the lower half thus has its gain at 310 and its frequency at
    // 325; one at y = 100 in the upper half has them at 73 and 88.
    const float y =
        centre.y > pass.frame.centreY() ? centre.y + below + (handle.hasGain ? lineHeight : 0.0f) : centre.y - above;

    std::vector runs { centredRun (frequencyReadout (handle.frequency) + "  " + noteName (handle.frequency), x, y) };

    if (handle.hasGain)
        runs.push_back (centredRun (gainReadout (handle.level), x, y - lineHeight));

    pass.canvas.setColour (pass.settings.colour (Settings::selectedBandParamFontColour));
    pass.canvas.layoutSdfText (pass.pixFontId, runs);
}

void drawSelectedBandInfo (const PaintPass& pass)
{
    // Each selected band gets its own cross lines and readout, and the two settings switch them
    // independently.
    for (const int band : pass.viewModel.selectedBands())
    {
        const auto handle = pass.viewModel.bandHandle (band);

        if (pass.settings.isOn (Settings::showSelectedBandAdjustLine))
            drawCrossLines (pass, pass.centreOf (handle), Colour (65, 65, 65));

        if (pass.settings.isOn (Settings::showSelectedBandParam))
            drawBandReadout (pass, handle);
    }
}

// The vertical lines come from the frequency axis, the horizontal ones from the view model's dB
// lines, which drawDbLabels() reads as well, so that labels and lines agree.
void drawGrid (const PaintPass& pass, const dsp1d::FreqAxis& axis)
{
    constexpr float markArm = 4.2f;
    auto& canvas = pass.canvas;
    const auto centreColour = pass.settings.colour (Settings::axisLineCentreColour);
    const auto xs = gridLineXs (pass.frame, axis);
    std::vector<float> ys;

    for (const auto line : pass.viewModel.dbGridLines())
        ys.push_back (gridLineY (pass.frame, line.position));

    // Type 0 fades the lines between two colours; every other value draws them plainly in the
    // centre colour, with small marks.
    if (pass.settings.integer (Settings::axisLineType) == 0)
    {
        drawFadingGrid (canvas, pass.frame, xs, ys, pass.settings.colour (Settings::axisLineBoundsColour), centreColour,
                        { pass.settings.number (Settings::axisLineHorizontalCentrePercentage),
                          pass.settings.number (Settings::axisLineVerticalCentrePercentage) });
    }
    else
    {
        canvas.setLineWidth (1.0f);
        canvas.setColour (centreColour);
        canvas.strokeGrid (xs, ys, markArm);
    }

    // Drawn after the grid of either type, so that no grid line covers it.
    drawZeroLine (canvas, pass.frame);
}

// Collects the labels first and lays them out in one call, since they share one font and colour.
void drawDbLabels (const PaintPass& pass)
{
    std::vector<TextRun> labels;

    for (const auto line : pass.viewModel.dbGridLines())
        labels.push_back (levelLabelRun (pass.frame, line.db, line.position));

    pass.canvas.setColour (pass.settings.colour (Settings::wholeEqLineColour));
    pass.canvas.layoutSdfText (pass.pixFontId, labels);
}

void drawSelectionRectangle (const PaintPass& pass)
{
    // No selection becomes an empty rectangle, so the test below covers both that and a drag that
    // has no width or height yet.
    const auto area = pass.pointer.selectionRectangle.value_or (juce::Rectangle<float>());

    if (area.isEmpty())
        return;

    pass.canvas.setColour (pass.settings.colour (Settings::mouseDragRectangleFillColour));
    pass.canvas.fillRect (area);
    pass.canvas.setColour (pass.settings.colour (Settings::mouseDragRectangleBoundsColour));
    pass.canvas.setLineWidth (1.0f);
    pass.canvas.strokeRect (area, true);
}

/** The frequency under the mouse, and the type that a new band would have there unless that is a bell. */
void drawMouseInfo (const PaintPass& pass, Language language, bool isOnCurve)
{
    constexpr float sideways = 20.0f, lineHeight = 10.0f, roomAbove = 30.0f, below = 25.0f;
    const auto mouse = pass.pointer.position.value_or (juce::Point<int>()).toFloat();

    // The origin that stands in for a missing position is never used, because this test returns
    // first. A mouse that clamping would move is outside the plot.
    if (!pass.pointer.position || pass.pointer.holdsBand || pass.frame.clamped (mouse) != mouse)
        return;

    if (pass.settings.isOn (Settings::showMouseAdjustLine))
        drawCrossLines (pass, mouse, pass.settings.colour (Settings::linesUnderMouseColour));

    const float hz = pass.viewModel.positionToFreq (pass.frame.fromX (mouse.x), false);
    // Near the top the texts go below the mouse and run downwards, elsewhere above it and upwards.
    // With the mouse 20 pixels under the margin they stand 45 and 55 pixels under it; at 100
    // pixels they stand at 90 and 80.
    const bool isNearTop = mouse.y - PlotFrame::margin <= roomAbove;
    const float x = besideX (pass.frame, mouse.x, sideways);
    float y = isNearTop ? mouse.y + below : mouse.y - lineHeight;
    pass.canvas.setColour (pass.settings.colour (Settings::mouseInfoFontColour));

    if (pass.settings.isOn (Settings::showMouseAxis))
    {
        pass.canvas.drawText (pass.pixFontId, centredRun (frequencyReadout (hz), x, y));
        // Moves on only if the frequency was drawn, so the type takes the first place when the
        // frequency is switched off.
        y += isNearTop ? lineHeight : -lineHeight;
    }

    if (const auto type = (isOnCurve ? pass.settings.dragTypes : pass.settings.hintTypes).at (hz);
        type != EQFilterType::bell)
        pass.canvas.drawText (pass.normFontId, centredRun (bandTypeName (language, type), x, y));
}
} // namespace

// Reads the look from the settings in every frame. A hidden spectrum is merely not drawn; its
// curve object stays alive.
void PanelPainter::Spectrum::draw (const PaintPass& pass)
{
    const auto& settings = pass.settings;

    if (settings.isOn (keys.isShown))
        curve.draw (pass.canvas, pass.frame,
                    { settings.colour (keys.line), settings.colour (keys.fill), settings.colour (keys.bottomFill),
                      settings.number (keys.thickness), settings.number (keys.topProportion) });
}

// The keys are matched to the fields of Keys by position: shown, fill, bottom fill, line,
// thickness, top proportion. The header declares axis ahead of the spectra, so it exists when they
// receive it, but it holds the model's values only once paint() has run.
PanelPainter::PanelPainter (EqViewModel& viewModel, Language textLanguage)
    : language (textLanguage),
      inputSpectrumPlot (viewModel.inputSpectrum(), axis,
                         { Settings::showInputSpectrum, Settings::inputSpectrumFillColour,
                           Settings::inputSpectrumBottomFillColour, Settings::inputSpectrumLineColour,
                           Settings::inputSpectrumLineThickness, Settings::inputSpectrumTopColourPercentage }),
      outputSpectrumPlot (viewModel.outputSpectrum(), axis,
                          { Settings::showOutputSpectrum, Settings::outputSpectrumFillColour,
                            Settings::outputSpectrumBottomFillColour, Settings::outputSpectrumLineColour,
                            Settings::outputSpectrumLineThickness, Settings::outputSpectrumTopColourPercentage }),
      curves (viewModel)
{}

void PanelPainter::paint (const PaintPass& pass)
{
    // Must precede the drawing, or the grid and the frequency strip would use the axis of the
    // previous frame.
    axis = pass.viewModel.freqAxis();
    // Fetched once, so that labels, curves and handles go through the same bands.
    const auto bands = pass.viewModel.usedBands();

    drawBackground (pass);
    drawSelectedBandInfo (pass);
    inputSpectrumPlot.draw (pass);
    outputSpectrumPlot.draw (pass);
    drawGrid (pass, axis);
    drawDbLabels (pass);

    for (const int band : bands)
        drawPlacementLabel (pass, band);

    for (const int band : bands)
        drawBandCurve (pass, band, curves.band (band));

    // The handles follow the curves so as to lie on top of them; the hit is kept for the mouse
    // text further down.
    const bool curveHoverHit = drawTotalCurves (pass, curves.totals());

    for (const int band : bands)
        drawHandle (pass, band);

    drawSelectionRectangle (pass);
    drawMouseInfo (pass, language, curveHoverHit);
    drawFrequencyAxis (pass.canvas, pass.frame, axis, pass.pixFontId,
                       pass.settings.colour (Settings::freqAxisFontColour));
}
} // namespace equi
