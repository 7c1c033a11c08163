#pragma once

#include "gui/buttons/SwitchButton.h"

namespace agui
{
/** The switch button of tabs and toggles: its state's layer, an outline, and a centred caption. */
class TextSwitchButton : public SwitchButton
{
public:
    explicit TextSwitchButton (const juce::String& caption = {});
    TextSwitchButton (const juce::String& offCaption, const juce::String& onCaption);

protected:
    void paintButton (juce::Graphics& g, bool isOver, bool isDown, bool isDisabled) override;
};
} // namespace agui
