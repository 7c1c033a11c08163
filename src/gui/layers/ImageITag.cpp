/*
 * Draws one of two variants of an image, placed by the flags and optionally used as a stencil for
 * a tint. paintContent picks the variant and, for the dense one, halves the scale and doubles the
 * area before drawImage works out the placement.
 */
#include "gui/layers/ImageITag.h"

#include <algorithm>

namespace agui
{
ImageITag::ImageITag (juce::Image normal, juce::Image doubleDensity, int placementFlags)
    : ITag (Type::image),
      flags (placementFlags),
      image (std::move (normal)),
      doubleDensityImage (std::move (doubleDensity))
{}

ImageITag::ImageITag (ResourceView normal, ResourceView doubleDensity, int placementFlags)
    : ImageITag (decodeImage (normal), decodeImage (doubleDensity), placementFlags)
{}

void ImageITag::setTintColour (juce::Colour colour)
{
    tintColour = colour;

    // With the tint off the colour is stored but not visible, so there is no change to announce.
    if (tintEnabled)
        notify();
}

ITag::Size ImageITag::getNaturalSize() const
{
    // A null image measures 0, so the other variant decides. Variants 20 and 41 pixels wide both
    // count as 20.
    return { std::max (image.getWidth(), doubleDensityImage.getWidth() / 2),
             std::max (image.getHeight(), doubleDensityImage.getHeight() / 2) };
}

void ImageITag::paintContent (juce::Graphics& g, juce::Rectangle<float> area)
{
    const juce::Graphics::ScopedSaveState savedState (g);

    if (prefersDoubleDensity (g, image.isValid(), doubleDensityImage.isValid()))
        drawImage (g, doubleDensityImage, enterDoubleDensity (g, area));
    else
        drawImage (g, image, area);
}

void ImageITag::drawImage (juce::Graphics& g, const juce::Image& variant, juce::Rectangle<float> area) const
{
    const auto fit = placementTransform (flags, variant.getBounds().toFloat(), area);

    // Rounding to whole pixels can take the scale to zero.
    if (fit.isSingularity())
        return;

    if (tintEnabled)
        g.setColour (tintColour);

    g.drawImageTransformed (variant, fit, tintEnabled);
}
} // namespace agui
