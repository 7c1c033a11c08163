/*
 * Draws the bands, their handles and the total curves of an EQ plot onto the canvas of a paint
 * pass. Cached curves become polylines through trace(), and areaBetween() turns those into fills.
 * BandPainter collects what one band needs from the view model and lives only for a single draw
 * call. drawTotalCurves() also looks for a curve near the pointer and reports whether it found
 * one.
 */
#include "eqeditor/eq/BandLayers.h"

#include "eqeditor/eq/BandTypes.h"
#include "eqeditor/plot/FrequencyStrip.h"

namespace equi
{
using dsp1d::BandParamId;
using dsp1d::ChannelMode;
using juce::Colour;
using Point = juce::Point<float>;
using Curve = EqViewModel::Curve;

namespace
{
// The curve is indexed by pixel column, but only the listed columns get a point. Lines traced with
// the same columns therefore match point for point, which the fills between two lines depend on.
Polyline trace (const PlotFrame& frame, const Curve& curve, const CurveCache::Columns& columns)
{
    Polyline line;

    for (const unsigned x : columns)
        line.points.emplace_back (float (x), frame.toY (curve[x]));

    return line;
}

/** The area between a line and the y that `otherEdge` gives for each of its points, by index. */
template <typename Edge>
FillPolygon areaBetween (const Polyline& line, Edge otherEdge)
{
    FillPolygon area;

    // The argument is built before the push, so area.size() is still the index of the current
    // point.
    for (const auto point : line.points)
        area.push_back ({ point.x, otherEdge (area.size()), point.y });

    return area;
}

/** A settings file can hold any opacity. */
Colour withOpacity (Colour colour, float opacity)
{
    return colour.withAlpha (std::clamp (opacity, 0.0f, 1.0f));
}

juce::String placementText (const dsp1d::BandParams& params)
{
    return placementLabel (params.placement(), float (params.value (BandParamId::panWidth)));
}

/** One band in one frame. */
struct BandPainter
{
    // These two must stay first: the initialisers below run in order of declaration and read them,
    // and centre in turn needs handle.
    const PaintPass& pass;
    const int band;

    SimpleCanvas& canvas = pass.canvas;
    const dsp1d::BandParams& params = pass.viewModel.bandParams (band);
    const BandHandle handle = pass.viewModel.bandHandle (band);
    const Point centre = pass.centreOf (handle);
    const Colour colour = pass.viewModel.bandColour (band);
    const float highlight = pass.viewModel.bandHighlight (band);
    const bool isEnabled = params.isOn (BandParamId::enabled);

    // Follows the highlight from the normal to the selected setting: 0.2 and 0.6 give 0.4 at a
    // highlight of 0.5.
    float opacity (Settings::Key normal, Settings::Key selected) const
    {
        return std::lerp (pass.settings.number (normal), pass.settings.number (selected), highlight);
    }

    /** Where one of the view model's curves passes over or under the handle. */
    template <typename Response>
    Point atHandle (Response response) const
    {
        // Evaluates the response at the handle's own x, passed as a range of one, so the result
        // does not depend on which columns are cached.
        return centre.withY (pass.frame.toY ((pass.viewModel.*response) (band, false, { &handle.x, 1 }).front()));
    }

    void fillStatic (const Polyline& outline) const
    {
        constexpr float passFilterOpacity = 0.6f;
        const auto type = params.type();
        const bool isPassFilter = isHighPassType (type) || isLowPassType (type) || type == EQFilterType::bandPass;
        // Pass filters are filled down to the bottom of the plot, and the other types to the
        // centre line, so a boost and a cut fill opposite sides of it.
        const float base = isPassFilter ? float (pass.frame.height) : pass.frame.centreY();

        canvas.setColour (
            withOpacity (colour, opacity (Settings::bandNormalFillOpacity, Settings::bandSelectedFillOpacity)
                                     * (isPassFilter ? passFilterOpacity : 1.0f)));
        canvas.fillPolygon (areaBetween (outline, [base] (std::size_t) { return base; }));
    }

    void drawDynamicRange (const Polyline& outline, const CurveCache::Band& curves) const
    {
        constexpr float fillOpacity = 0.15f, highlightOpacity = 0.2f;
        PolygonList lines;
        Polyline reach;
        canvas.setColour (colour.withAlpha (fillOpacity));

        // Fills from the still curve to one limit, and keeps the limit's line and its point at the
        // handle for the strokes that follow. A limit that is switched off adds nothing.
        const auto addLimit = [&] (BandParamId isOn, const Curve& curve, auto response)
        {
            if (!params.isOn (isOn))
                return;

            const auto limit = trace (pass.frame, curve, curves.columns);
            // Indexing the limit by the outline's index is valid because both were traced with
            // curves.columns.
            canvas.fillPolygon (areaBetween (outline, [&] (std::size_t i) { return limit.points[i].y; }));
            lines.add (limit);
            reach.points.push_back (atHandle (response));
        };

        addLimit (BandParamId::belowOn, curves.below, &EqViewModel::bandDynamicBelowResponse);
        // The centre goes in between the two limits, so that the stroke runs from the lower one
        // through the handle to the upper one. With one limit on, it starts or ends at the handle.
        reach.points.push_back (centre);
        addLimit (BandParamId::aboveOn, curves.above, &EqViewModel::bandDynamicAboveResponse);
        lines.add (reach);

        // The lines are stroked after both fills, so no fill covers them. Their opacity goes from
        // 0.15 to 0.35 with the highlight.
        canvas.setColour (colour.withAlpha (fillOpacity + highlightOpacity * highlight));
        canvas.strokePolylines (lines);
    }

    void drawCurve (const CurveCache::Band& curves) const
    {
        const auto outline = trace (pass.frame, curves.still, curves.columns);
        canvas.setStrokeStyle1 (JoinStyle::bevel);
        canvas.setLineWidth (1.0f);

        // An empty upper curve marks a band without dynamics. A disabled band gets neither fill,
        // only the outline and the stem.
        if (isEnabled && curves.above.empty())
            fillStatic (outline);
        else if (isEnabled)
            drawDynamicRange (outline, curves);

        canvas.setColour (
            withOpacity (colour, opacity (Settings::bandNormalLineOpacity, Settings::bandSelectedLineOpacity)));
        canvas.strokePolyline (outline);
        // The stem joins the handle to the band's curve at the same x, as the two can be at
        // different heights.
        canvas.strokePolyline ({ { centre, atHandle (&EqViewModel::bandResponse) } });
    }

    void drawGlow() const
    {
        constexpr float glowOpacity = 0.08f, outerRadius = 27.0f, innerRadius = 16.0f;
        canvas.setColour (colour.withAlpha (glowOpacity * highlight));
        canvas.fillCircles ({ { outerRadius, centre }, { innerRadius, centre } });
    }

    void drawTab (const HandleTab& tab) const
    {
        const Colour outline (0xff565656), fill (0x7f3c3c3c);
        canvas.setLineWidth (1.0f);
        canvas.strokeFillRects ({ snapRectangleToPixels (tab.area, pass.scale) }, outline, fill);
        canvas.setColour (juce::Colours::white);
        canvas.drawText (pass.normFontId, centredRun (placementText (params), tab.letterX, std::ceil (centre.y)));
    }

    void drawDiscs() const
    {
        // A disabled band keeps its hue but loses nine tenths of its saturation, and its opacity
        // is multiplied by the dimming.
        const auto greyed = [this] (Colour full, float dimming)
        { return isEnabled ? full : full.withMultipliedAlpha (dimming).withMultipliedSaturation (0.1f); };

        const auto halo = isEnabled ? juce::Colours::white : Colour (0xffcccccc).withAlpha (0.7f);
        const auto rim = juce::Colours::black.interpolatedWith (colour, 0.25f);

        // Ordered from the largest to the smallest, since each disc is painted over the one before
        // and leaves only a ring of it visible. The reverse order would hide the inner discs.
        const std::pair<float, Colour> discsByRadius[] {
            { 9.0f, halo.withMultipliedAlpha (highlight) },
            { 7.0f, isEnabled ? rim : rim.withAlpha (0.8f) },
            { 6.0f, greyed (juce::Colours::white.interpolatedWith (colour, 0.4f), 0.12f) },
            { 4.5f, greyed (colour, 0.2f) },
        };

        for (const auto& [radius, discColour] : discsByRadius)
        {
            canvas.setColour (discColour);

            // At a highlight of 0 the halo is fully transparent and is skipped.
            if (!discColour.isTransparent())
                canvas.fillCircle (centre, radius);
        }
    }

    void drawHandle() const
    {
        if (highlight > 0.0f && isEnabled)
            drawGlow();

        // A placement without a tab gives an empty area. The tab is drawn before the discs, so
        // they cover it where they overlap.
        if (const HandleTab tab (centre, params.placement()); !tab.area.isEmpty())
            drawTab (tab);

        drawDiscs();

        if (pass.settings.isOn (Settings::showBandsIndex))
        {
            // Bands count from 0 but are labelled from 1, padded to two characters: band 0 shows a
            // space and then 1.
            canvas.setColour (Colour (2, 2, 9));
            canvas.drawText (pass.pixFontId,
                             centredRun (juce::String (band + 1).paddedLeft (' ', 2), centre.x, centre.y - 1.0f));
        }
    }
};

Colour totalCurveColour (const PaintPass& pass, dsp1d::ChannelPick channel)
{
    // Relies on the colour settings following each other in the order of ChannelPick: side, which
    // is 4, reads the fourth key after the first.
    return pass.settings.colour (Settings::wholeEqLineColour + int (channel));
}

void drawHoverDot (const PaintPass& pass, const CurvePick& pick, float x)
{
    using enum dsp1d::ChannelPick;
    constexpr float radius = 5.0f, splitWidth = 0.01f;
    const bool isLeftOrRight = pick.channel == left || pick.channel == right;

    // Where two curves coincide the dot shows both colours. The gradient is only 0.02 wide, so it
    // acts as a hard edge down the middle rather than a blend.
    if (pick.overlapsPartner)
        pass.canvas.setLinearGradient (totalCurveColour (pass, isLeftOrRight ? left : mid), { x + splitWidth, pick.y },
                                       totalCurveColour (pass, isLeftOrRight ? right : side),
                                       { x - splitWidth, pick.y });
    else
        pass.canvas.setColour (totalCurveColour (pass, pick.channel));

    pass.canvas.fillCircle ({ x, pick.y }, radius);
}
} // namespace

void drawPlacementLabel (const PaintPass& pass, int band)
{
    constexpr float distance = 18.0f;
    const auto& params = pass.viewModel.bandParams (band);
    const auto text = placementText (params);

    // Only a stereo or mid/side band that is off centre gets this label.
    if (text == "C" || (params.placement() != ChannelMode::stereo && params.placement() != ChannelMode::midSide))
        return;

    const auto centre = pass.centreOf (pass.viewModel.bandHandle (band));
    pass.canvas.setColour (pass.viewModel.bandColour (band));
    // The text goes on the side away from the centre line: below a handle in the lower half and
    // above any other.
    pass.canvas.drawText (
        pass.normFontId,
        centredRun (text, centre.x, centre.y + (centre.y > pass.frame.centreY() ? distance : -distance)));
}

void drawBandCurve (const PaintPass& pass, int band, const CurveCache::Band& curves)
{
    BandPainter { pass, band }.drawCurve (curves);
}

void drawHandle (const PaintPass& pass, int band)
{
    BandPainter { pass, band }.drawHandle();
}

bool drawTotalCurves (const PaintPass& pass, const CurveCache::Totals& totals)
{
    const float thickness = pass.settings.number (Settings::wholeEqLineThickness);
    pass.canvas.setStrokeStyle1 (JoinStyle::bevel);
    pass.canvas.setLineWidth (thickness);

    for (std::size_t channel = 0; channel < numTotalCurves; ++channel)
    {
        // An empty curve marks a channel with nothing to draw. The others are painted in channel
        // order, so a later one lies on top.
        if (totals.curves[channel].empty())
            continue;

        pass.canvas.setColour (totalCurveColour (pass, dsp1d::ChannelPick (channel)));
        pass.canvas.strokePolyline (trace (pass.frame, totals.curves[channel], totals.columns[channel]));
    }

    // This test must come before the position is dereferenced below, as there may be no pointer
    // over the plot.
    if (!pass.pointer.position || !pass.pointer.curveHoverEnabled)
        return false;

    const auto pick = curveNearPoint (pass.viewModel, pass.frame, totals.curves, *pass.pointer.position, thickness);

    if (pick)
        drawHoverDot (pass, *pick, float (pass.pointer.position->x));

    return pick.has_value();
}

juce::Rectangle<float> snapRectangleToPixels (juce::Rectangle<float> area, float scale) noexcept
{
    // Puts the outer edges of a stroke of width 1 on whole device pixels. At a scale of 1, a span
    // from 10.2 to 20.7 becomes 10.5 to 20.5, so the stroke covers 10 to 21 without blurring.
    const auto snap = [scale] (float from, float to)
    {
        const float start = std::round ((from - 0.5f) * scale) / scale + 0.5f;
        const float end = std::round ((std::max (start, to) + 0.5f) * scale) / scale - 0.5f;
        // Rounding can put the end before the start in a very narrow span: at a scale of 1.25, one
        // without any width ends 0.2 too early. Taking the smaller start keeps the size from going
        // negative.
        return std::pair (std::min (start, end), end);
    };

    const auto [left, right] = snap (area.getX(), area.getRight());
    const auto [top, bottom] = snap (area.getY(), area.getBottom());
    return juce::Rectangle<float>::leftTopRightBottom (left, top, right, bottom);
}
} // namespace equi
