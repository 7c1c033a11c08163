/*
 * Paints a translucent cover that can leave an opening. The setters store what should stay clear,
 * and paint picks one of three forms: an enabled band with two valid ends comes first, then a
 * shape path that is not empty, then a plain fill. The corner radii clip all three.
 */
#include "gui/components/Mask.h"

#include "gui/components/Callbacks.h"

#include <cmath>

namespace agui
{
void Mask::setClearRange (float startX, float endX)
{
    setAndRepaint (*this, clearStart, startX);
    setAndRepaint (*this, clearEnd, endX);
}

void Mask::setClearRangeEnabled (bool enabled)
{
    setAndRepaint (*this, clearRangeEnabled, enabled);
}

void Mask::showAround (const juce::Component& target)
{
    juce::Path shape;
    // With even-odd filling, the target's rectangle inside the outer one becomes a hole.
    shape.setUsingNonZeroWinding (false);
    shape.addRectangle (getLocalBounds());
    shape.addRectangle (getLocalArea (&target, target.getLocalBounds()));

    setShapePath (shape);
    setVisible (true);
}

void Mask::paint (juce::Graphics& g)
{
    cornerRadii.clipGraphics (g, getLocalBounds());
    g.setColour (colour);

    if (clearRangeEnabled && !std::isnan (clearStart) && !std::isnan (clearEnd))
        paintAroundClearBand (g);
    else if (const auto shape = getShapePath(); !shape.isEmpty())
        g.fillPath (shape);
    else
        g.fillAll();
}

void Mask::paintAroundClearBand (juce::Graphics& g) const
{
    const auto area = getLocalBounds().toFloat();
    // With a band from 100 to 200 and a feather of 45, the cover is solid up to 55, fades out
    // until 100, fades in from 200 and is solid again from 245.
    const auto solidUntil = clearStart - feather, solidFrom = clearEnd + feather;
    const auto clear = juce::Colours::transparentBlack;

    if (solidUntil > 0.0f)
        g.fillRect (area.withRight (solidUntil));

    if (solidFrom < area.getRight())
        g.fillRect (area.withLeft (solidFrom));

    g.setGradientFill (juce::ColourGradient::horizontal (colour, solidUntil, clear, clearStart));
    g.fillRect (area.withX (solidUntil).withWidth (feather));
    g.setGradientFill (juce::ColourGradient::horizontal (clear, clearEnd, colour, solidFrom));
    g.fillRect (area.withX (clearEnd).withWidth (feather));
}
} // namespace agui
