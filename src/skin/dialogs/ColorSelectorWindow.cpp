/*
 * Shows a colour selector as the body of a titled dialog and passes its colour on whenever it
 * reports a change. The starting colour takes the same route as the user's choices: selector,
 * changeListenerCallback(), callback.
 */
#include "skin/dialogs/ColorSelectorWindow.h"

#include "gui/components/Callbacks.h"

using Selector = juce::ColourSelector;

ColorSelectorWindow::ColorSelectorWindow (juce::Colour colour, Callback callback)
    : Content ("ColorSelectorWindow"),
      selector (Selector::showAlphaChannel | Selector::showColourAtTop | Selector::showSliders
                | Selector::showColourspace),
      onColourChanged (std::move (callback))
{
    selector.addChangeListener (this);
    selector.setCurrentColour (colour, juce::sendNotification);
    selector.setColour (Selector::backgroundColourId, juce::Colour (DialogTitleWindow::backgroundColour));
    addAndMakeVisible (selector);
}

void ColorSelectorWindow::show (juce::Colour colour, Callback callback, juce::Component* parent)
{
    auto window = std::make_unique<ColorSelectorWindow> (colour, std::move (callback));
    window->setSize (300, 400);
    // The frame takes its size from the window, so that is set first. The first `true` makes the
    // frame its owner.
    showTitledDialog ("Color Selector", window.release(), parent, {}, true, true);
}

void ColorSelectorWindow::changeListenerCallback (juce::ChangeBroadcaster*)
{
    agui::callIfSet (onColourChanged, selector.getCurrentColour());
}
