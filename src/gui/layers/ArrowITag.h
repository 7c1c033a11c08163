#pragma once

#include "gui/style/ITag.h"

namespace agui
{
/** A triangle that spans its rectangle, or ends in a stem. */
class ArrowITag : public ITag
{
public:
    enum class Direction
    {
        down = 0,
        up = 1,
        right = 2,
        left = 3
    };

    ArrowITag (int width, int height, Direction arrowDirection, juce::Colour arrowColour);

    void setFilled (bool fill) { setAndNotify (filled, fill); }

    /** A line from the tip onwards; the triangle is shortened by its length. */
    struct Stem
    {
        float length = 0.0f, width = 1.0f;
        juce::Colour colour;
        bool operator== (const Stem&) const = default;
    };

    void setStem (const Stem& newStem) { setAndNotify (stem, newStem); }

protected:
    void paintContent (juce::Graphics& g, juce::Rectangle<float> area) override;

private:
    juce::Colour colour;
    Direction direction;
    bool filled = true;
    Stem stem;
};
} // namespace agui
