/*
 * Works out where an image goes in its rectangle and which density variant to draw.
 */
#include "gui/layers/Placement.h"

#include <cmath>

namespace agui
{
juce::AffineTransform placementTransform (int flags, juce::Rectangle<float> source, juce::Rectangle<float> target)
{
    if (source.isEmpty())
        return {};

    // juce::RectanglePlacement does not know the extra flag, so it is masked out here and applied
    // afterwards: an offset of 49.5 becomes 50.
    auto fit =
        juce::RectanglePlacement (flags & ~placement::wholePixels).getTransformToFit (source.withZeroOrigin(), target);

    if ((flags & placement::wholePixels) != 0)
        for (auto* term : { &fit.mat00, &fit.mat11, &fit.mat02, &fit.mat12 })
            *term = std::nearbyint (*term);

    return juce::AffineTransform::translation (-source.getPosition()).followedBy (fit);
}

bool prefersDoubleDensity (juce::Graphics& g, bool hasNormal, bool hasDoubleDensity)
{
    constexpr float denseScreenScale = 1.5f;
    return hasDoubleDensity && (!hasNormal || g.getInternalContext().getPhysicalPixelScaleFactor() >= denseScreenScale);
}

juce::Rectangle<float> enterDoubleDensity (juce::Graphics& g, juce::Rectangle<float> area)
{
    // The scale stays in force on g, so callers save the graphics state first. An area 30 wide
    // comes back 60 wide and covers the same pixels.
    g.addTransform (juce::AffineTransform::scale (0.5f));
    return area * 2.0f;
}
} // namespace agui
