#pragma once

#include "gui/resources/ResourceTable.h"
#include "gui/style/ITag.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace agui
{
/** A vector drawing. Bytes that cannot be read draw nothing. */
class SvgITag : public ITag
{
public:
    /** `placementFlags` are those of `juce::RectanglePlacement`. */
    SvgITag (ResourceView file, int placementFlags)
        : ITag (Type::svg),
          drawable (file.empty() ? nullptr : juce::Drawable::createFromImageData (file.data(), file.size())),
          flags (placementFlags)
    {}

protected:
    void paintContent (juce::Graphics& g, juce::Rectangle<float> area) override
    {
        if (drawable != nullptr)
            drawable->drawWithin (g, area, flags, 1.0f);
    }

private:
    std::unique_ptr<juce::Drawable> drawable;
    int flags;
};
} // namespace agui
