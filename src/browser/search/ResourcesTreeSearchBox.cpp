/*
 * Joins a text field, a search icon and a clear button into one control and passes each change of
 * the text to onSearchTextChanged. Changes of text and of focus both lead to updateIcon, which
 * starts a fade only when the icon's wanted state flips. Icon and caret share one place, so the
 * caret is hidden when a fade begins and comes back through the fade's callback.
 */
#include "browser/search/ResourcesTreeSearchBox.h"

#include "gui/components/Callbacks.h"
#include "skin/SkinResources.h"

namespace
{
constexpr float fadeMs = 100.0f;
}

ResourcesTreeSearchBox::Well::Well()
{
    layer().setColour (0xff0d0f11);
    layer().setCornerRadii (2);
}

ResourcesTreeSearchBox::SearchBox::SearchBox()
{
    constexpr float fontHeight = 16.0f;
    constexpr int maxLength = 256;

    setTitle ("Search");
    applyFontToAllText (juce::Font (fontHeight));
    // Without border and indents the text starts at the field's left edge, which resized() puts at
    // the same x as the icon.
    setBorder ({});
    setIndents (0, 0);
    setJustification (juce::Justification::centredLeft);
    setInputRestrictions (maxLength);

    // The field draws no ground or outline of its own, so the Well behind it shows through.
    for (const auto id : { backgroundColourId, outlineColourId, focusedOutlineColourId })
        setColour (id, juce::Colours::transparentBlack);

    setColour (textColourId, juce::Colours::white);
    setColour (highlightedTextColourId, juce::Colour (0xffe5e5e5));
    setColour (highlightColourId, juce::Colour (0x4d7de2ff));
}

void ResourcesTreeSearchBox::SearchBox::focusGained (FocusChangeType cause)
{
    TextEditor::focusGained (cause);
    agui::callIfSet (onFocusChanged);
}

void ResourcesTreeSearchBox::SearchBox::focusLost (FocusChangeType cause)
{
    TextEditor::focusLost (cause);
    agui::callIfSet (onFocusChanged);
}

ResourcesTreeSearchBox::ResourcesTreeSearchBox() : icon (SkinResources::instance().searchIcon)
{
    field.onTextChange = [this] { textChanged(); };
    field.onFocusChanged = [this] { updateIcon(); };

    clearButton.setTitle ("Clear");
    clearButton.setITag (SkinResources::instance().makeClearButtonStyle());
    clearButton.setBackground ({});
    // A click would otherwise take the focus from the field and bring the icon's state into play.
    clearButton.setWantsKeyboardFocus (false);
    clearButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    clearButton.onClick = [this]
    {
        // The second argument asks for a change message, so that textChanged() runs as it does for
        // typing: the search is told and the button fades out.
        field.setText ({}, true);
        field.grabKeyboardFocus();
    };

    addAndMakeVisible (background);
    addAndMakeVisible (icon);
    addAndMakeVisible (field);
    addChildComponent (clearButton);
}

void ResourcesTreeSearchBox::resized()
{
    constexpr int inset = 8, iconSize = 15, clearButtonWidth = 16;
    // At 200 by 25, iconY is 12 - 7 = 5 and fieldRight is 200 - 8 - 16 = 176. The field then spans
    // 8 to 176 and the button 176 to 192.
    const auto iconY = getHeight() / 2 - iconSize / 2, fieldRight = getWidth() - inset - clearButtonWidth;

    background.setBounds (getLocalBounds());
    icon.setBounds (inset, iconY, iconSize, iconSize);
    field.setBounds (inset, 0, fieldRight - inset, getHeight());
    clearButton.setBounds (fieldRight, iconY, clearButtonWidth, iconSize);
}

void ResourcesTreeSearchBox::textChanged()
{
    agui::callIfSet (onSearchTextChanged, field.getText());
    updateIcon();
    clearButton.setVisibleFaded (!field.isEmpty(), fadeMs);
}

void ResourcesTreeSearchBox::updateIcon()
{
    const bool show = field.isEmpty() && !field.hasKeyboardFocus (true);

    // Typing a second letter leaves the wanted state at false, so it neither restarts the fade nor
    // hides the caret.
    if (std::exchange (iconIsWanted, show) == show)
        return;

    // The caret stands where the icon is.
    field.setCaretVisible (false);
    icon.fadeVisibility (
        show, [this] { field.setCaretVisible (true); }, fadeMs);
}
