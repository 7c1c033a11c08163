#pragma once

#include "gui/components/ITagComponent.h"
#include "gui/layers/ColorITag.h"
#include "skin/dialogs/NameEditDialog.h"

/** Asks for a tag's colour and name. A click on the swatch opens a colour selector. */
class TagEditDialogWindow : public NameEditDialog
{
public:
    TagEditDialogWindow();

    void show (const juce::String& title, juce::Colour tagColour, const juce::String& tagName, juce::Component* parent,
               agui::DialogWindow::ResultCallback onResult);

    const juce::Colour& getColour() const noexcept { return colour; }

private:
    void setTagColour (juce::Colour newColour);

    juce::Colour colour;
    agui::FreeTypeLabel colourCaption;
    agui::ITagComponent<agui::ColorITag> swatch;
};
