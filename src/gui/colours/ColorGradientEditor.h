#pragma once

#include "gui/colours/ColorBox.h"

#include <functional>
#include <memory>
#include <vector>

namespace agui
{
/** A preview of a gradient, with a `ColorBox` under each of its stops. */
class ColorGradientEditor : public juce::Component
{
public:
    /** The position runs from 0 at the left to 1 at the right. Stops are numbered in the order of adding. */
    void addStop (juce::Colour colour, float position);

    /** Transparent for an index outside the stops. */
    juce::Colour getStopColour (int index) const;

    /** With `notify`, a change calls `onStopChanged` at once, and again when the selector's message arrives. */
    void setStopColour (int index, juce::Colour colour, bool notify);

    void paint (juce::Graphics& g) override;
    void resized() override;

    std::function<void (int index)> onStopChanged;
    int boxSize = 12;
    bool boxesAtBottom = true;

private:
    struct Stop
    {
        std::unique_ptr<ColorBox> box;
        float position;

        juce::Colour colour() const { return box->selector.getCurrentColour(); }
    };

    void layoutStop (size_t index);
    juce::FillType makeFill (juce::Rectangle<int> bar) const;

    std::vector<Stop> stops;
};
} // namespace agui
