/*
 * Adds a colour row above the name field; the swatch shows the current colour, which a second
 * dialog can change.
 */
#include "skin/dialogs/TagEditDialogWindow.h"

#include "gui/components/Callbacks.h"
#include "skin/dialogs/ColorSelectorWindow.h"

TagEditDialogWindow::TagEditDialogWindow() : NameEditDialog ("TagEditDialogWindow", 80, 150)
{
    constexpr int colourRowY = 30;

    addCaption (colourCaption, "Color:", colourRowY);

    swatch.layer().setBorderColourArgb (DialogTitleWindow::titleBarColour);
    swatch.layer().setBorderWidth (1.0f);
    swatch.setBounds (fieldX, colourRowY, 60, rowHeight);
    swatch.mouseDownHook = [this] (const juce::MouseEvent&)
    {
        // The selector may outlive this dialog, so its callback is tied to the dialog's lifetime.
        ColorSelectorWindow::show (
            colour, agui::whileAlive (*this, [this] (juce::Colour chosen) { setTagColour (chosen); }), &swatch);
    };
    addAndMakeVisible (swatch);

    setSize (300, 200);
}

void TagEditDialogWindow::show (const juce::String& title, juce::Colour tagColour, const juce::String& tagName,
                                juce::Component* parent, agui::DialogWindow::ResultCallback onResult)
{
    setTagColour (tagColour);
    showWithName (title, tagName, parent, std::move (onResult));
}

void TagEditDialogWindow::setTagColour (juce::Colour newColour)
{
    // A change in the selector lands here at once, and "Cancel" does not take it back. Only the
    // dialog's result tells whether the colour was confirmed.
    colour = newColour;
    swatch.layer().setColour (newColour);
}
