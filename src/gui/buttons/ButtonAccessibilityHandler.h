#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace agui
{
class Button_V2;

/** Lets a screen reader press a button, and toggle and read one that is toggleable. */
class ButtonAccessibilityHandler : public juce::AccessibilityHandler
{
public:
    explicit ButtonAccessibilityHandler (Button_V2& handledButton);

    juce::AccessibleState getCurrentState() const override;
    juce::String getTitle() const override;
    juce::String getHelp() const override;

private:
    class ButtonValueInterface;

    Button_V2& button;
};
} // namespace agui
