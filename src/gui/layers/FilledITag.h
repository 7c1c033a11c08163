#pragma once

#include "gui/style/ITag.h"

namespace agui
{
enum class FillStyle
{
    rounded = 0,   ///< the layer's rounded outline
    rectangle = 1, ///< the plain rectangle
    none = 2       ///< neither fill nor border
};

/** What the colour and gradient layers share: a fill and a border of the same shape. */
class FilledITag : public ITag
{
protected:
    explicit FilledITag (FillStyle style) : ITag (Type::colour), fillStyle (style) {}

    /** Fills with the current brush. Only the rounded shape is inset. */
    void fillShape (juce::Graphics& g, juce::Rectangle<float> area, float roundedInset) const;

    void paintBorder (juce::Graphics& g, juce::Rectangle<float> area) override;

private:
    FillStyle fillStyle;
};
} // namespace agui
