/*
 * Draws the analyser's spectrum curves, each as an optional gradient fill with a line on top. A
 * draw rebuilds the sample frequencies if the layout or frequency axis has changed, offers them to
 * the analyser, fetches the levels and then handles the visible curves one by one. The traced line
 * is a shared buffer that fillCurve and strokeCurve both read, so traceCurve must run before them
 * for each curve.
 */
#include "canvas/plots/CurvePlot.h"

namespace agui
{
namespace
{
/** How far a curve may leave the area: enough to hide the line, which would otherwise run along the edge. */
constexpr int overshoot = 10;
} // namespace

CurvePlot::CurvePlot (dsp1d::SpectrumDisplayKernel& analyser, dsp1d::FreqAxis& displayAxis)
    : source (analyser), axis (displayAxis)
{
    source.enable();
}

CurvePlot::~CurvePlot()
{
    source.disable();
}

void CurvePlot::updateAxisRange (float ceilingDb)
{
    // The range setting is a span below 0 dB: 90 puts the floor at -90.
    axis.setDbRange (-source.getSettings().range, ceilingDb);
}

void CurvePlot::draw (SimpleCanvas& canvas, juce::Rectangle<int> area, juce::Rectangle<int> axisArea, int,
                      const IndexFunction& indexFunction)
{
    // The dB range is left out of the comparison because it doesn't affect the frequencies;
    // traceCurve applies it at every draw.
    if (const Grid wanted { area, axisArea, axis.getMinHz(), axis.getCentreHz(), axis.getMaxHz() }; grid != wanted)
    {
        grid = wanted;
        rebuildSampleGrid();
    }

    handOverFrequencies();
    if (frequencies.empty() || !hasColours())
        return;

    source.getSpectrum (levels);
    if (levels.length() == 0)
        return;

    for (int curve = 0; curve < levels.rows(); ++curve)
    {
        if (!isCurveVisible (curve))
            continue;

        traceCurve (curve, indexFunction);

        if (fillEnabled)
            fillCurve (canvas, curve);

        strokeCurve (canvas, curve);
    }
}

bool CurvePlot::hasColours() const noexcept
{
    // The fill colours are required only when filling is on, since fillCurve calls them unchecked.
    return strokeColour && (!fillEnabled || (fillTopColour && fillBottomColour));
}

void CurvePlot::rebuildSampleGrid()
{
    frequencies.clear();
    frequenciesPending = false;
    // Leaves the list empty, which makes draw() stop before it fetches levels. The step must be
    // positive or the loop below would never end.
    if (grid->area.getWidth() <= 0 || grid->axisArea.getWidth() <= 0 || sampleStep <= 0.0f)
        return;

    const auto addSample = [this] (double x)
    {
        const double position = (x - grid->axisArea.getX()) / grid->axisArea.getWidth();
        frequencies.push_back (float (axis.positionToFreq (position, false)));
    };

    // The right edge is excluded here and added once afterwards. An area from 0 to 10 with a step
    // of 4 gives 0, 4, 8 and 10.
    for (double x = grid->area.getX(); x < grid->area.getRight(); x += sampleStep)
        addSample (x);

    addSample (grid->area.getRight());
    frequenciesPending = true;
}

void CurvePlot::handOverFrequencies()
{
    // If the analyser refuses, the flag stays set and the next draw tries again.
    if (frequenciesPending)
        frequenciesPending = !source.trySetDisplayFrequencies (frequencies.data(), int (frequencies.size()));
}

void CurvePlot::traceCurve (int curve, const IndexFunction& indexFunction)
{
    const float* db = levels.view()[curve];
    values.resize (size_t (levels.length()));
    // Flips the axis, as y grows downwards: position 0.75 becomes 0.25, which is y = 70 in an axis
    // area that starts at 20 and is 200 high.
    std::transform (db, db + values.size(), values.begin(),
                    [this] (float level) { return float (1.0 - axis.dbToPosition (level)); });

    const auto axisArea = grid->axisArea.toFloat();
    const auto limits = grid->area.expanded (overshoot).toFloat();
    line.points.clear();

    for (const size_t index : indexFunction (values))
    {
        // An index past the end reads the last value. There is at least one, as draw() returns
        // when the length is 0.
        const float y = axisArea.getY() + axisArea.getHeight() * values[std::min (index, values.size() - 1)];
        line.points.emplace_back (float (index), std::clamp (y, limits.getY(), limits.getBottom()));
    }
}

void CurvePlot::fillCurve (SimpleCanvas& canvas, int curve)
{
    const auto area = grid->area.toFloat();
    columns.clear();

    for (const auto point : line.points)
        columns.push_back ({ point.x, area.getBottom(), point.y });

    // The canvas paints a gradient between equal colours as that one colour.
    canvas.setLinearGradient (fillTopColour (curve), area.getRelativePoint (0.0f, fillGradientStart (curve)),
                              fillBottomColour (curve), area.getBottomLeft());
    canvas.fillPolygon (columns);
}

void CurvePlot::strokeCurve (SimpleCanvas& canvas, int curve) const
{
    canvas.setColour (strokeColour (curve));
    canvas.setLineWidth (lineWidth);
    canvas.setStrokeStyle0 (CapStyle::butt);
    canvas.setStrokeStyle1 (JoinStyle::bevel);
    canvas.strokePolyline (line);
}
} // namespace agui
