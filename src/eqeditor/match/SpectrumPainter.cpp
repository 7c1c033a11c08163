/*
 * Draws a frame of the spectrum panel in two halves, the curves first and the masks, threshold
 * lines and level labels later. Colours and mouse state come from the scene in the pass, while
 * curves and threshold values are read from the view model. The curve shapes are kept between
 * frames and rebuilt only when their curve or mapping has changed. Two dB scales share the panel:
 * the correction runs 36 dB either way from the plot's centre, and the spectra hang from a 0 dB
 * near the top.
 */
#include "eqeditor/match/SpectrumPainter.h"

#include "eqeditor/plot/FrequencyStrip.h"

namespace eqmatchui
{
using equi::PlotFrame;

namespace
{
constexpr float matchedRangeDb = 36.0f;
// 0 dB is missing because `drawGrid` leaves that line to `drawZeroLine`.
constexpr std::array gridLevels { 36.0f, 24.0f, 12.0f, -12.0f, -24.0f, -36.0f };

/** The part of the height above a spectrum's 0 dB. */
constexpr float headroom = 0.15f;

// Maps -36 dB to 0, 0 dB to 0.5 and 36 dB to 1; 12 dB gives (12 / 36 + 1) / 2 = 0.667.
constexpr float positionOfGain (float db)
{
    return (db / matchedRangeDb + 1.0f) / 2.0f;
}

// Spreads the points over the whole panel width, margins included, and lets the areas reach down
// to the panel's bottom.
CurveShape::Mapping mappingAcross (const PlotFrame& frame, float yAtZeroDb, float pixelsPerDb)
{
    const auto width = float (frame.width);
    return { width / VMGuts::numPoints, yAtZeroDb, pixelsPerDb, width, float (frame.height) };
}

void stroke (SimpleCanvas& canvas, const CurveShape& shape, juce::Colour colour, float width)
{
    canvas.setColour (colour);
    canvas.setLineWidth (width);
    canvas.strokePolyline (shape.line());
}

void drawMask (SimpleCanvas& canvas, juce::Rectangle<float> area, juce::Colour left, juce::Colour right)
{
    // The blend covers the stretch from 20% to 60% of the area's width: for a mask from x = 0 to
    // 200, that is from 40 to 120.
    canvas.setLinearGradient (left, area.getRelativePoint (0.2f, 0.0f), right, area.getRelativePoint (0.6f, 0.0f));
    canvas.fillRect (area);
}

void drawThreshold (const SpectrumPainter::Pass& pass, float x, const ThresholdLook& look)
{
    constexpr float handleHalfWidth = 8.0f, handleTop = 1.0f, handleTip = 12.0f, dragDotRadius = 7.0f;
    constexpr juce::uint8 restingAlpha = 160;
    const auto colour = pass.scene.settings.colour (Settings::freqCutColour);

    pass.canvas.setColour (look.isHovered ? colour : colour.withAlpha (restingAlpha));
    // Starts one pixel above the triangle's tip, so the two overlap and leave no gap.
    pass.canvas.strokePolyline ({ { { x, handleTip - 1.0f }, { x, float (pass.frame.height) } } });
    pass.canvas.fillTriangle ({ x - handleHalfWidth, handleTop }, { x + handleHalfWidth, handleTop }, { x, handleTip });

    if (look.dragY)
    {
        pass.canvas.setColour (colour.withAlpha (restingAlpha));
        pass.canvas.fillCircle ({ x, *look.dragY }, dragDotRadius);
    }
}

void drawLevelLabels (const SpectrumPainter::Pass& pass)
{
    std::vector<TextRun> labels;
    labels.reserve (std::size (gridLevels));

    for (const float db : gridLevels)
        labels.push_back (equi::levelLabelRun (pass.frame, db, positionOfGain (db)));

    pass.canvas.setColour (pass.scene.settings.colour (Settings::matchedResultLineColour));
    pass.canvas.layoutSdfText (pass.pixFontId, labels);
}
} // namespace

// Reads the parameter on every call, so a line follows a change even when no new scene was
// published.
float thresholdX (const VMGuts& viewModel, const PlotFrame& frame, MatcherParam type)
{
    return frame.toX (viewModel.freqToPosition (viewModel.param (type).getValue(), false));
}

// `output` is built from `axis`, so `axis` has to stay declared before it.
SpectrumPainter::SpectrumPainter (VMGuts& model)
    : viewModel (model), axis (model.freqAxis()), output (model.spectrumKernel(), axis)
{
    axis.setDbRange (-VMGuts::spectrumRangeDb, 0.0);
}

void SpectrumPainter::paintCurves (const Pass& pass)
{
    const auto& settings = pass.scene.settings;

    equi::drawPlotBackground (pass.canvas, pass.frame, settings.colour (Settings::backgroundTopColour),
                              settings.colour (Settings::backgroundCentreColour),
                              settings.colour (Settings::backgroundBottomColour),
                              settings.number (Settings::backgroundCentrePercentage));
    // The layers go from back to front: the grid covers the live output, and the matched curve
    // covers both sides.
    drawOutput (pass);
    drawGrid (pass);
    drawSide (pass, Side::target, Settings::targetColour);
    drawSide (pass, Side::source, Settings::sourceColour);
    drawMatchedCurve (pass);
    equi::drawFrequencyAxis (pass.canvas, pass.frame, axis, pass.pixFontId, juce::Colour (0xff989898));
}

void SpectrumPainter::paintMasks (const Pass& pass) const
{
    const float lowX = thresholdX (viewModel, pass.frame, MatcherParam::lowThreshold);
    const float highX = thresholdX (viewModel, pass.frame, MatcherParam::highThreshold);
    const auto panel = juce::Rectangle (pass.frame.width, pass.frame.height).toFloat();
    const auto atLine = pass.scene.settings.colour (Settings::maskColourOne);
    const auto atEdge = pass.scene.settings.colour (Settings::maskColourTwo);

    // The colours swap places between the two masks, so `maskColourOne` is nearer the threshold
    // line in both.
    drawMask (pass.canvas, panel.withRight (lowX), atEdge, atLine);
    drawMask (pass.canvas, panel.withLeft (highX), atLine, atEdge);
    drawThreshold (pass, lowX, pass.scene.low);
    drawThreshold (pass, highX, pass.scene.high);
    drawLevelLabels (pass);
}

void SpectrumPainter::drawOutput (const Pass& pass)
{
    const auto& settings = pass.scene.settings;
    const equi::LiveSpectrum::Look look { settings.colour (Settings::outputSpectrumLineColour),
                                          settings.colour (Settings::outputSpectrumFillColour),
                                          settings.colour (Settings::outputSpectrumBottomFillColour),
                                          settings.number (Settings::outputSpectrumLineThickness),
                                          settings.number (Settings::outputSpectrumTopColourPercentage) };

    // Comes before the shapes are updated, since they copy whatever curve the view model holds at
    // that moment.
    viewModel.tryRefreshCapturingCurve();

    // A side being captured takes the place of the live output; if both were, the first in
    // `bothSides` would be drawn.
    for (const auto side : bothSides)
        if (viewModel.isCapturing (side))
            return drawCapture (pass, updatedShapeOf (side, pass.frame), look);

    output.draw (pass.canvas, pass.frame, look);
}

void SpectrumPainter::drawCapture (const Pass& pass, const CurveShape& shape,
                                   const equi::LiveSpectrum::Look& look) const
{
    constexpr float emphasis = 1.5f;
    const auto height = float (pass.frame.height);

    pass.canvas.setLinearGradient (look.fill, { 0.0f, height * look.topProportion }, look.bottomFill, { 0.0f, height });
    pass.canvas.fillPolygon (shape.area());
    // JUCE caps the multiplied alpha at 255: 100 becomes 150, and 200 becomes 255 rather than 300.
    stroke (pass.canvas, shape, look.line.withMultipliedAlpha (emphasis), look.lineWidth);
}

void SpectrumPainter::drawGrid (const Pass& pass) const
{
    const auto& settings = pass.scene.settings;
    // Starts as the levels in dB, which the loop turns into y coordinates in place.
    auto ys = gridLevels;

    for (auto& level : ys)
        level = equi::gridLineY (pass.frame, positionOfGain (level));

    equi::drawFadingGrid (pass.canvas, pass.frame, equi::gridLineXs (pass.frame, axis), ys,
                          settings.colour (Settings::axisLineBoundsColour),
                          settings.colour (Settings::axisLineCentreColour),
                          { settings.number (Settings::axisLineHorizontalCentrePercentage),
                            settings.number (Settings::axisLineVerticalCentrePercentage) });
    equi::drawZeroLine (pass.canvas, pass.frame);
}

void SpectrumPainter::drawSide (const Pass& pass, Side side, Settings::Key colour)
{
    // `drawOutput` may have updated this shape in the same frame; the second update then returns
    // at once unless the curve has changed. `withAlpha` replaces the alpha of the setting's
    // colour.
    if (viewModel.hasData (side))
        stroke (pass.canvas, updatedShapeOf (side, pass.frame), pass.scene.settings.colour (colour).withAlpha (0.5f),
                pass.scene.settings.number (Settings::sourceTargetSpectrumLineThickness));
}

void SpectrumPainter::drawMatchedCurve (const Pass& pass)
{
    // The plot's height spans 72 dB, as in `positionOfGain`, so the curve and the grid share a
    // scale: in 360 pixels a dB takes 5, and 12 dB lies 60 above the centre.
    const float pixelsPerDb = float (pass.frame.plotHeight()) / (2.0f * matchedRangeDb);

    matched.update (viewModel, mappingAcross (pass.frame, pass.frame.centreY(), pixelsPerDb));
    stroke (pass.canvas, matched, pass.scene.settings.colour (Settings::matchedResultLineColour),
            pass.scene.settings.number (Settings::matchedResultLineThickness));
}

const CurveShape& SpectrumPainter::updatedShapeOf (Side side, const PlotFrame& frame)
{
    // With a span of 400, 0 dB lies 60 pixels below the top margin and the other 340 reach the
    // panel's bottom, where `-spectrumRangeDb` lands.
    const auto span = float (frame.height - PlotFrame::margin);
    auto& shape = side == Side::target ? target : source;

    shape.update (viewModel, mappingAcross (frame, PlotFrame::margin + headroom * span,
                                            (1.0f - headroom) * span / VMGuts::spectrumRangeDb));
    return shape;
}
} // namespace eqmatchui
