/*
 * Lays out the name field with its two buttons and keeps the trimmed text in `name` as the user
 * types. Return and Escape in the field do the same as the buttons. The frame does not own this
 * body, so field and name live on between showings and showWithName() has to bring them up to
 * date.
 */
#include "skin/dialogs/NameEditDialog.h"

NameEditDialog::NameEditDialog (const juce::String& componentName, int fieldY, int fieldWidth) : Content (componentName)
{
    constexpr float fontHeight = 16.0f;

    addCaption (nameCaption, "Name:", fieldY);

    editor.setFont (juce::Font (fontHeight));
    editor.setJustification (juce::Justification::centredLeft);
    editor.setIndents (6, 0);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (SkinResources::windowColour));
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colour (DialogTitleWindow::titleBarColour));
    editor.setColour (juce::TextEditor::focusedOutlineColourId, SkinResources::greyTextColour());
    editor.setColour (juce::TextEditor::highlightColourId, SkinResources::greyTextColour());
    editor.setInputRestrictions (maxNameLength);
    editor.setBounds (fieldX, fieldY, fieldWidth, rowHeight);
    editor.onTextChange = [this] { readName(); };
    editor.onReturnKey = okButton.onClick = [this] { confirm(); };
    editor.onEscapeKey = cancelButton.onClick = [this] { cancel(); };

    addAndMakeVisible (editor);
    addAndMakeVisible (okButton);
    addAndMakeVisible (cancelButton);
}

void NameEditDialog::addCaption (agui::FreeTypeLabel& caption, const juce::String& text, int y)
{
    caption.setText (text);
    caption.setTextColour (juce::Colours::white);
    caption.setJustification (agui::TextJustification::right);
    caption.setWantsKeyboardFocus (false);
    caption.setBounds (10, y, 80, rowHeight);
    addAndMakeVisible (caption);
}

void NameEditDialog::showWithName (const juce::String& title, const juce::String& initialName, juce::Component* parent,
                                   agui::DialogWindow::ResultCallback onResult)
{
    // After a cancelled edit `name` holds what was typed, so showing the dialog again with the old
    // name resets the field.
    if (initialName != name)
    {
        // Set directly, because the editor reports its new text by a message that arrives later.
        name = initialName;
        editor.setText (initialName);
    }

    showTitledDialog (title, this, parent, std::move (onResult), false, true);
}

void NameEditDialog::confirm()
{
    // TextEditor posts its change notices, so `name` may be behind the field when Return is
    // pressed.
    readName();

    // A name of spaces alone is empty after trimming, and the dialog stays open.
    if (name.isNotEmpty())
        DialogTitleWindow::closeEnclosingDialog (this, agui::DialogWindow::resultOk);
}

void NameEditDialog::resized()
{
    // Centres each button in its half: at a width of 400, "Cancel" starts at 70 and "OK" at 270.
    const auto x = getWidth() / 4 - buttonWidth / 2, y = getHeight() - 45;

    cancelButton.setTopLeftPosition (x, y);
    okButton.setTopLeftPosition (getWidth() / 2 + x, y);
}
