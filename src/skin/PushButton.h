#pragma once

#include "gui/buttons/ITagButton.h"
#include "skin/SkinResources.h"

/** The push button of dialogs: a white caption on the skin's button background. */
class PushButton : public agui::ITagButton
{
public:
    static constexpr int standardHeight = 25;

    PushButton (const juce::String& caption, int width) : agui::ITagButton (caption)
    {
        setBackground (SkinResources::instance().makeButtonBackground (cornerRadius));
        setTextColour (juce::Colours::white);
        getTextImage().setFontSize (fontSize);
        setSize (width, standardHeight);
    }

private:
    static constexpr int cornerRadius = 2, fontSize = 14;
};
