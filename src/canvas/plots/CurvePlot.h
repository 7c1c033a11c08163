#pragma once

#include "canvas/SimpleCanvas.h"
#include "dsp/display/FreqAxis.h"
#include "dsp/display/SpectrumDisplayKernel.h"

#include <functional>
#include <optional>

namespace agui
{
/** Draws the live curves of a spectrum analyser, each as a line over an optional fill.

    It is no component: its owner calls draw() from a paint hook. The analyser is enabled for as long as the plot lives;
    it and the axis must outlive the plot. A frame never waits for the analyser: while another thread holds it, the
    frame draws the curve that was read last, and new sample frequencies reach it on a later frame.
*/
class CurvePlot
{
public:
    /** Picks the samples that become points, given the curve as a value for each sample: 0 at the top of the axis area
        and 1 at its bottom. An index also serves as its point's x, so areas start at x = 0, with a step of 1. */
    using IndexFunction = std::function<std::vector<unsigned> (const std::vector<float>& values)>;

    CurvePlot (dsp1d::SpectrumDisplayKernel& source, dsp1d::FreqAxis& axis);
    CurvePlot (const CurvePlot&) = delete;
    ~CurvePlot();

    /** By the index of the curve. Nothing is drawn while a colour that is needed has no function. */
    std::function<juce::Colour (int)> strokeColour, fillTopColour, fillBottomColour;

    /** The fraction of the area's height at which the fill starts to leave its top colour. */
    std::function<float (int)> fillGradientStart = [] (int) { return 0.0f; };
    std::function<bool (int)> isCurveVisible = [] (int) { return true; };

    bool fillEnabled = true;
    float lineWidth = 1.0f;
    float sampleStep = 1.0f; ///< In logical pixels. Set it before the first frame.

    /** Analyses what is pending and draws it across `area`; the axis spans `axisArea`. Changes the canvas's state. */
    void draw (SimpleCanvas& canvas, juce::Rectangle<int> area, juce::Rectangle<int> axisArea, int unused,
               const IndexFunction& indexFunction);

    /** Lets the axis run from minus the analyser's range up to the ceiling. */
    void updateAxisRange (float ceilingDb);

private:
    /** Everything that the samples' frequencies depend on. */
    struct Grid
    {
        juce::Rectangle<int> area, axisArea;
        double minHz = 0.0, centreHz = 0.0, maxHz = 0.0;

        bool operator== (const Grid&) const = default;
    };

    bool hasColours() const noexcept;
    void rebuildSampleGrid();
    void handOverFrequencies();
    void traceCurve (int curve, const IndexFunction& indexFunction);
    void fillCurve (SimpleCanvas& canvas, int curve);
    void strokeCurve (SimpleCanvas& canvas, int curve) const;

    dsp1d::SpectrumDisplayKernel& source;
    dsp1d::FreqAxis& axis;
    std::optional<Grid> grid;
    std::vector<float> frequencies;
    bool frequenciesPending = false; ///< Not yet taken by the analyser.

    // Kept from frame to frame for their storage.
    dsp1d::ABuffer<float> levels;
    std::vector<float> values;
    Polyline line;
    FillPolygon columns;
};
} // namespace agui
