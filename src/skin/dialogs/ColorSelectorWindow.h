#pragma once

#include "skin/dialogs/DialogTitleWindow.h"

#include <juce_gui_extra/juce_gui_extra.h>

/** A colour selector in a dialog of its own. It has no buttons: every change is reported at once. */
class ColorSelectorWindow : public DialogTitleWindow::Content, public juce::ChangeListener
{
public:
    using Callback = std::function<void (juce::Colour)>;

    ColorSelectorWindow (juce::Colour colour, Callback callback);
    ~ColorSelectorWindow() override { selector.removeChangeListener (this); }

    /** The callback may also be told the starting colour. */
    static void show (juce::Colour colour, Callback callback, juce::Component* parent);

    void resized() override { selector.setBounds (getLocalBounds()); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    juce::ColourSelector selector;
    Callback onColourChanged;
};
