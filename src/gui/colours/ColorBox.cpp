/*
 * Shows one colour and lets the user edit it in a pop-up selector. The selector is the only store
 * of the colour: painting reads it from there, and its change messages repaint the box and inform
 * the enclosing gradient editor, if there is one.
 */
#include "gui/colours/ColorBox.h"

#include "gui/colours/ColorGradientEditor.h"
#include "gui/components/Callbacks.h"
#include "gui/windows/CallOutWindow.h"

namespace agui
{
namespace
{
using Selector = juce::ColourSelector;

constexpr int selectorOptions =
    Selector::showAlphaChannel | Selector::showColourAtTop | Selector::showSliders | Selector::showColourspace;
constexpr int selectorWidth = 300, selectorHeight = 400;
} // namespace

ColorBox::ColorBox (int stopIndex, juce::Colour colour) : index (stopIndex), selector (selectorOptions)
{
    swatch.setBorderColour (juce::Colours::black);
    swatch.setBorderWidth (1.0f);
    swatch.setCornerRadii (2);

    selector.setSize (selectorWidth, selectorHeight);
    selector.setCurrentColour (colour, juce::dontSendNotification);
    selector.addChangeListener (this);
}

void ColorBox::paint (juce::Graphics& g)
{
    swatch.setColour (selector.getCurrentColour());
    swatch.paintInRect (g, getLocalBounds());
}

void ColorBox::mouseUp (const juce::MouseEvent&)
{
    // The selector has a parent while it is on show, so a further click does not launch it twice.
    if (selector.getParentComponent() == nullptr)
        CallOutWindow::launchWeak (selector, getScreenBounds().getCentre(), nullptr, nullptr, true);
}

void ColorBox::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &selector)
        return;

    repaint();

    // The editor paints its gradient from the colours of its boxes, so it must be redrawn along
    // with this one.
    if (auto* editor = findParentComponentOfClass<ColorGradientEditor>())
    {
        editor->repaint();
        callIfSet (editor->onStopChanged, index);
    }
}
} // namespace agui
