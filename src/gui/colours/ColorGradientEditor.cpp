/*
 * Draws a gradient bar and places a colour box at each stop. The stops own their boxes, and the
 * boxes hold the colours, so an edit in a box shows at the next repaint without being copied here.
 * `layoutStop` and `paint` must agree on the box size and the bar's inset.
 */
#include "gui/colours/ColorGradientEditor.h"

#include "gui/components/Callbacks.h"

#include <cmath>

namespace agui
{
void ColorGradientEditor::addStop (juce::Colour colour, float position)
{
    stops.push_back ({ std::make_unique<ColorBox> (int (stops.size()), colour), position });
    addAndMakeVisible (*stops.back().box);
    resized();
    repaint();
}

juce::Colour ColorGradientEditor::getStopColour (int index) const
{
    return size_t (index) < stops.size() ? stops[size_t (index)].colour() : juce::Colour();
}

void ColorGradientEditor::setStopColour (int index, juce::Colour colour, bool notify)
{
    // A negative index turns into a huge `size_t`, so this one comparison rejects both ends.
    if (size_t (index) >= stops.size() || colour == getStopColour (index))
        return;

    stops[size_t (index)].box->selector.setCurrentColour (colour,
                                                          notify ? juce::sendNotification : juce::dontSendNotification);
    repaint();

    if (notify)
        callIfSet (onStopChanged, index);
}

void ColorGradientEditor::resized()
{
    for (size_t i = 0; i < stops.size(); ++i)
        layoutStop (i);
}

void ColorGradientEditor::layoutStop (size_t index)
{
    const auto& stop = stops[index];
    // With a width of 212 and boxes of 12, position 0.5 puts the left edge at 100 and the centre
    // at 106, which is the middle of the bar (6 + 200 / 2).
    stop.box->setBounds (int (std::round (float (getWidth() - boxSize) * stop.position)),
                         boxesAtBottom ? getHeight() - boxSize : 0, boxSize, boxSize);
}

void ColorGradientEditor::paint (juce::Graphics& g)
{
    constexpr double boxRowRatio = 1.7071068; // a box, and a gap of half its diagonal
    // For a box of 12 this is 20.49, rounded up to 21.
    const auto boxRow = int (std::ceil (boxSize * boxRowRatio));
    const juce::Rectangle bar (boxSize / 2, boxesAtBottom ? 0 : boxRow, getWidth() - boxSize, getHeight() - boxRow);

    g.setFillType (makeFill (bar));
    g.fillRect (bar);
}

juce::FillType ColorGradientEditor::makeFill (juce::Rectangle<int> bar) const
{
    if (stops.size() < 2)
        return stops.empty() ? juce::Colours::black : stops.front().colour();

    // The first and last stops added are the ends of the gradient, whatever their positions, so
    // stops should be added from left to right.
    const auto xOf = [bar] (const Stop& stop) { return bar.toFloat().getRelativePoint (stop.position, 0.0f).x; };
    auto gradient = juce::ColourGradient::horizontal (stops.front().colour(), xOf (stops.front()),
                                                      stops.back().colour(), xOf (stops.back()));

    for (size_t i = 1; i + 1 < stops.size(); ++i)
        gradient.addColour (stops[i].position, stops[i].colour());

    return gradient;
}
} // namespace agui
