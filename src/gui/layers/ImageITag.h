#pragma once

#include "gui/layers/Placement.h"
#include "gui/resources/ResourceTable.h"
#include "gui/style/ITag.h"

namespace agui
{
/** An image, with an optional double-density variant for dense screens. Either may be null. */
class ImageITag : public ITag
{
public:
    ImageITag (juce::Image normal, juce::Image doubleDensity, int placementFlags = placement::centred);
    ImageITag (juce::Image normal, int placementFlags) : ImageITag (std::move (normal), juce::Image(), placementFlags)
    {}

    /** From encoded files. Layers made from the same bytes share one decoded image. */
    ImageITag (ResourceView normal, ResourceView doubleDensity, int placementFlags);
    ImageITag (ResourceView normal, int placementFlags) : ImageITag (normal, ResourceView(), placementFlags) {}

    /** With the tint on, only the image's alpha is used, to shape the tint colour. */
    void setTintEnabled (bool enabled) { setAndNotify (tintEnabled, enabled); }
    void setTintColour (juce::Colour colour);

    Size getNaturalSize() const override;

protected:
    void paintContent (juce::Graphics& g, juce::Rectangle<float> area) override;

private:
    void drawImage (juce::Graphics& g, const juce::Image& variant, juce::Rectangle<float> area) const;

    int flags;
    juce::Image image, doubleDensityImage;
    bool tintEnabled = false;
    juce::Colour tintColour = juce::Colours::white;
};
} // namespace agui
