/*
 * Turns the readings of a `::LevelMeter` into bars, on a timer that starts with the widget and
 * stops with it. timerCallback passes on the mean level and decides whether to repaint; paint
 * takes its own reading and keeps it in paintedBars, which later ticks check. Levels and peaks are
 * placed by sectionOf, which measures from the quiet end whatever the orientation. The gradient is
 * cached, so a change of size, orientation, range or stops has to go through rebuildGradient.
 */
#include "gui/meters/LevelMeter.h"

#include "eq/metering/LevelMeter.h"

namespace agui
{
namespace
{
constexpr int refreshMs = 30;
}

LevelMeter::LevelMeter (::LevelMeter& meterSource) : source (meterSource)
{
    // The bounds are still empty here, so both ends of the gradient coincide until resized()
    // rebuilds it.
    rebuildGradient();
    source.setMode (::LevelMeter::active);
    startTimer (refreshMs);
}

LevelMeter::~LevelMeter()
{
    stopTimer();
    source.setMode (::LevelMeter::inactive);
}

void LevelMeter::setOrientation (Orientation newOrientation)
{
    orientation = newOrientation;
    rebuildGradient();
}

void LevelMeter::setRange (float floor, float top)
{
    floorDb = floor;
    topDb = top;
    rebuildGradient();
}

void LevelMeter::setStopColour (juce::Colour colour, int index)
{
    // The cast turns a negative index into a huge one, so one comparison rejects both -1 and 6.
    if (size_t (index) < stops.size() && setAndRepaint (*this, stops[size_t (index)].colour, colour))
        rebuildGradient();
}

// Before the first paint paintedBars has no elements, which all_of accepts; readBars gives at
// least one bar, so the comparison differs and the first tick repaints.
void LevelMeter::timerCallback()
{
    if (onValueChange)
        onValueChange (source.getLevelDb (::LevelMeter::meanOfChannels));

    // Reading moves a falling level on, so the timer itself reads only while there is nothing left to fall.
    if (!std::ranges::all_of (paintedBars, &Bar::isEmpty) || readBars() != paintedBars)
        repaint();

    // Restarting resets the countdown, so the next tick comes no sooner than refreshMs after this
    // work is done.
    startTimer (refreshMs);
}

void LevelMeter::rebuildGradient()
{
    const auto area = getLocalBounds().toFloat();
    // A section of no length serves as a point: for bottomUp and a height of 100 the loud end is
    // at y = 0, the quiet end at y = 100.
    const auto loudEnd = sectionOf (area, lengthOf (area), lengthOf (area)).getPosition();
    const auto quietEnd = sectionOf (area, 0.0f, 0.0f).getPosition();
    // The share of the bar above 0 dB. A range of -70 to 10 dB gives 1 - 70 / 80 = 0.125.
    const auto overload = topDb > 0.0f ? 1.0f - proportionOf (0.0f) : 0.0f;

    gradient = { overload > 0.0f ? juce::Colours::red : stops.front().colour, loudEnd, stops.back().colour, quietEnd,
                 false };

    // Gradient positions count from the loud end. With an overload of 0.125 the first stop moves
    // to 0 dB, and the one at 0.16 to 0.125 + 0.875 * 0.16 = 0.265. Without overload the first
    // stop is already the start colour, so the loop skips it; the last is the end colour either
    // way.
    for (size_t i = overload > 0.0f ? 0 : 1; i + 1 < stops.size(); ++i)
        gradient.addColour (overload + (1.0f - overload) * stops[i].position, stops[i].colour);
}

float LevelMeter::proportionOf (float db) const noexcept
{
    // The division is reached only for floorDb < db < topDb, so equal limits cannot divide by
    // zero.
    return db > floorDb ? (db < topDb ? (db - floorDb) / (topDb - floorDb) : 1.0f) : 0.0f;
}

juce::Rectangle<float> LevelMeter::sectionOf (juce::Rectangle<float> bar, float from, float to) const noexcept
{
    const bool startsAtOrigin = orientation == Orientation::topDown || orientation == Orientation::leftToRight;
    // For bottomUp, the section from 0 to 30 of a bar 100 high starts at 100 - 30 = 70 and so ends
    // at the bottom.
    const auto offset = startsAtOrigin ? from : lengthOf (bar) - to;

    return isVertical() ? bar.translated (0.0f, offset).withHeight (to - from)
                        : bar.translated (offset, 0.0f).withWidth (to - from);
}

juce::Array<LevelMeter::Bar> LevelMeter::readBars()
{
    const auto read = [this] (juce::Rectangle<float> area, int channel) -> Bar {
        return { area, proportionOf (source.getLevelDb (channel)), proportionOf (source.getPeakHoldDb (channel)) };
    };

    auto area = getLocalBounds().toFloat();
    source.markRead();

    if (source.getNumChannels() != 2 || expectedChannels != 2)
        return juce::Array<Bar> (read (area, ::LevelMeter::meanOfChannels));

    // A width of 20 with a gap of 2 gives two bars of 9, the second starting at 11.
    const auto thickness = 0.5f * ((isVertical() ? area.getWidth() : area.getHeight()) - barGap);

    if (isVertical())
        return { read (area.withWidth (thickness), 0), read (area.withTrimmedLeft (thickness + barGap), 1) };

    return { read (area.withHeight (thickness), 0), read (area.withTrimmedTop (thickness + barGap), 1) };
}

void LevelMeter::paint (juce::Graphics& g)
{
    // Kept for timerCallback, which compares new readings with what is on the screen.
    paintedBars = readBars();

    for (const auto& bar : paintedBars)
        drawBar (g, bar.area, backgroundColours, backgroundOutlineColour, backgroundOutlineThickness);

    for (const auto& bar : paintedBars)
    {
        const auto level = sectionOf (bar.area, 0.0f, bar.level * lengthOf (bar.area));

        if (useGradientFill)
            drawGradientBar (g, level, levelOutlineColour, levelOutlineThickness);
        else
            drawBar (g, level, levelColours, levelOutlineColour, levelOutlineThickness);
    }

    for (const auto& bar : paintedBars)
    {
        // The marker ends at the peak: at 0.5 of 100 pixels, with a thickness of 2, it covers 48
        // to 50. A peak of 0 puts it from -2 to 0, just outside the widget, so it does not show.
        const auto peak = bar.peak * lengthOf (bar.area);
        drawPeakMarker (g, sectionOf (bar.area, peak - peakThickness, peak));
    }
}

juce::Path LevelMeter::outlineOf (juce::Rectangle<float> area, Corners corners) const
{
    juce::Path outline;
    outline.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(), cornerRadius,
                                 cornerRadius, corners[0], corners[1], corners[2], corners[3]);
    return outline;
}

void LevelMeter::fillColours (juce::Graphics& g, juce::Rectangle<float> area, const Colours& colours,
                              Corners corners) const
{
    if (colours[0] == colours[1])
    {
        g.setColour (colours[0]);
        g.fillPath (outlineOf (area, corners));
        return;
    }

    const auto [topLeft, topRight, bottomLeft, bottomRight] = corners;
    const bool sideBySide = isVertical();
    // Taking the first half shrinks `area` to the second, which the last fill relies on. Each half
    // rounds only its outer corners, so the two meet in a straight edge.
    const auto firstHalf =
        sideBySide ? area.removeFromLeft (0.5f * area.getWidth()) : area.removeFromTop (0.5f * area.getHeight());

    g.setColour (colours[0]);
    g.fillPath (outlineOf (firstHalf, { topLeft, topRight && !sideBySide, bottomLeft && sideBySide, false }));
    g.setColour (colours[1]);
    g.fillPath (outlineOf (area, { false, topRight && sideBySide, bottomLeft && !sideBySide, bottomRight }));
}

void LevelMeter::drawOutline (juce::Graphics& g, const juce::Path& outline, juce::Colour colour, float thickness) const
{
    if (thickness != 0.0f)
    {
        g.setColour (colour);
        g.strokePath (outline, juce::PathStrokeType (thickness, juce::PathStrokeType::curved));
    }
}

void LevelMeter::drawBar (juce::Graphics& g, juce::Rectangle<float> area, const Colours& colours,
                          juce::Colour outlineColour, float outlineThickness) const
{
    fillColours (g, area, colours, roundCorners);
    drawOutline (g, outlineOf (area, roundCorners), outlineColour, outlineThickness);
}

void LevelMeter::drawGradientBar (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour outlineColour,
                                  float outlineThickness) const
{
    const auto outline = outlineOf (area, roundCorners);
    // The gradient spans the whole widget rather than this section, so a given level keeps its
    // colour as the bar grows.
    g.setFillType (gradient);
    g.fillPath (outline);
    drawOutline (g, outline, outlineColour, outlineThickness);
}

void LevelMeter::drawPeakMarker (juce::Graphics& g, juce::Rectangle<float> area) const
{
    if (useGradientFill)
    {
        g.setFillType (gradient);
        g.fillPath (outlineOf (area, {}));
    }
    else
    {
        fillColours (g, area, levelColours, {});
    }
}
} // namespace agui
