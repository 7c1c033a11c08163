/*
 * Shows a side's curve, painted on the render thread with a colour and line width that a
 * message-thread timer copies into atomics. Whether there is a curve to show is asked of the view
 * model directly, by the timer for the hint and by each paint for the drawing.
 */
#include "eqeditor/match/SmallSpecWindow.h"

#include "eqeditor/match/MatchStyle.h"

namespace eqmatchui
{
namespace
{
constexpr int pollMs = 15;
constexpr float toleranceDb = 0.012f, shownRangeDb = 90.0f, headroom = 0.15f, fillAlpha = 0.101f, lineLift = 2.0f;
constexpr juce::uint32 emptyArgb = 0xff555555;
} // namespace

SmallSpecWindow::SmallSpecWindow (Side shownSide, VMGuts& model)
    : side (shownSide), viewModel (model), shape (side, toleranceDb)
{
    hint.setText (side == Side::target ? "Drag & drop a .wav / .ref_preset file here" : "");
    hint.setTextColour (juce::Colour (emptyArgb));
    hint.setJustification (agui::TextJustification::centred);
    addChildComponent (hint);

    // The first poll is made by hand, so the colour, width and hint do not wait for the timer.
    timerCallback();
    startTimer (pollMs);
}

void SmallSpecWindow::timerCallback()
{
    hint.setVisible (isEmpty());
    argb = viewModel.sideColour (side).getARGB();
    lineWidth = viewModel.settings().getFloat (Settings::sourceTargetSpectrumLineThickness);
}

void SmallSpecWindow::paintOnCanvas (SimpleCanvas& canvas, int width, int height, double)
{
    const auto area = juce::Rectangle (width, height).toFloat();
    canvas.setColour (juce::Colour (panelArgb));
    canvas.fillRect (area);

    if (!isEmpty())
        return paintCurve (canvas, area);

    canvas.setDashPattern (3.0f, 2.0f);
    canvas.setColour (juce::Colour (emptyArgb));
    canvas.strokeRect (area, true);
}

void SmallSpecWindow::paintCurve (SimpleCanvas& canvas, juce::Rectangle<float> area)
{
    // At a height of 100, 0 dB lies at y = 15 and the other 85 pixels hold 90 dB, so -90 dB lands
    // on the bottom edge.
    shape.update (viewModel, { .pixelsPerPoint = area.getWidth() / viewModel.numAudiblePoints(),
                               .yAtZeroDb = headroom * area.getHeight(),
                               .pixelsPerDb = (1.0f - headroom) * area.getHeight() / shownRangeDb,
                               .right = area.getRight(),
                               .bottom = area.getBottom() });

    const juce::Colour colour (argb.load());
    canvas.setColour (colour.withAlpha (fillAlpha));
    canvas.fillPolygon (shape.area());

    // Set after the fill, so only the line moves up: a level of -90 dB is drawn 2 pixels above the
    // bottom edge instead of on it.
    canvas.translate (0.0f, -lineLift);
    canvas.setColour (colour);
    canvas.setLineWidth (lineWidth);
    canvas.strokePolyline (shape.line());
}
} // namespace eqmatchui
