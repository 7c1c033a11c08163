/*
 * Keeps a text and a number side by side and lets either be typed over. A new value becomes text
 * through valueToText, while a new text leaves the number as it is. When the inline editor
 * finishes, hideEditor commits by edit mode: numeric input goes through setValue and is reported,
 * other input is filtered into setText. Callbacks may destroy the label, so the steps around them
 * run under runWhileAlive.
 */
#include "gui/labels/FreeTypeLabel.h"

#include <utility>

namespace agui
{
FreeTypeLabel::FreeTypeLabel()
{
    setWantsKeyboardFocus (true);
}

void FreeTypeLabel::setText (const juce::String& text)
{
    if (text == getText())
        return;

    textImage.setText (text);
    textLayoutChanged();
    callIfSet (onTextChanged, text);
}

void FreeTypeLabel::setValue (double newValue, bool notify)
{
    // The text is refreshed first, even for an equal value, because valueToText may have been
    // replaced. The stored value starts as NaN, which equals nothing, so the first call counts as
    // a change.
    if (!runWhileAlive (*this, [&] { setText (valueToText (newValue)); }) || std::exchange (value, newValue) == newValue
        || !notify)
        return;

    runWhileAlive (
        *this, [&] { callIfSet (onUserEdit); }, [&] { callIfSet (onUserValue, newValue); },
        [&] { sendAsGesture (*this, newValue); });
}

void FreeTypeLabel::setFont (ResourceView font, int size, int verticalOffset)
{
    textImage.setFont (font, size, verticalOffset);
    textLayoutChanged();
}

void FreeTypeLabel::setFontSize (int size)
{
    textImage.setFontSize (size);
    textLayoutChanged();
}

void FreeTypeLabel::setTextColour (juce::Colour colour)
{
    textImage.setColour (colour);
    repaint();
}

void FreeTypeLabel::setJustification (TextJustification justification, bool alsoEditor)
{
    using Flags = juce::Justification;
    static constexpr Flags::Flags inEditor[] = { Flags::centredLeft, Flags::centred, Flags::centredRight };

    textImage.setJustification (justification);

    // The justification's number is the index into the table; one beyond its three entries leaves
    // the editor as it was.
    if (alsoEditor && size_t (justification) < std::size (inEditor))
        editor.setJustification (inEditor[size_t (justification)]);

    repaint();
}

void FreeTypeLabel::setTextArea (juce::Rectangle<int> area)
{
    textArea = area;
    textLayoutChanged();
}

void FreeTypeLabel::setTooltipWhenTruncated (bool enabled)
{
    tooltipWhenTruncated = enabled;
    updateTooltip();
}

void FreeTypeLabel::setEditMode (EditMode mode)
{
    if (std::exchange (editMode, mode) == mode)
        return;

    // A change of mode replaces a set given to setAllowedCharacters, so a custom set must come
    // after it.
    editor.setMaxLength (mode == EditMode::numeric ? maxNumberLength : maxTextLength);
    editor.setAllowedCharacters (mode == EditMode::numeric ? InlineEditor::numericCharacters : "");
}

void FreeTypeLabel::showEditor()
{
    editor.open (editMode == EditMode::numeric ? valueToEditorText (value) : getText());
}

void FreeTypeLabel::hideEditor (bool commit)
{
    if (!isEditing())
        return;

    // Cancelling yields an empty string, which commitText ignores, so both ways out share the same
    // steps.
    const auto typed = commit ? editor.getText() : juce::String();
    runWhileAlive (
        *this, [&] { commitText (typed); }, [this] { editor.close(); }, [this] { callIfSet (onEditorHidden); });
}

void FreeTypeLabel::commitText (const juce::String& typed)
{
    if (typed.isEmpty())
        return;

    if (editMode == EditMode::numeric)
        setValue (textToValue (typed), true);
    else
        setText (editorTextFilter (typed));
}

void FreeTypeLabel::onMouseDown (const juce::MouseEvent&)
{
    if (editable && editOnSingleClick && isEnabled())
        showEditor();
}

void FreeTypeLabel::onMouseDoubleClick (const juce::MouseEvent&)
{
    if (editable && !editOnSingleClick && isEnabled())
        showEditor();
}

void FreeTypeLabel::textLayoutChanged()
{
    updateTooltip();
    repaint();
}

void FreeTypeLabel::updateTooltip()
{
    // The image is measured in physical pixels: 300 at a pixel scale of 2 is 150 wide, which shows
    // the tooltip for an area of 140.
    const bool showsText =
        tooltipWhenTruncated
        && int (float (textImage.getImage().getWidth()) / textImage.getPixelScale()) > effectiveTextArea().getWidth();
    setTooltip (showsText ? getText() : juce::String());
}

void FreeTypeLabel::paint (juce::Graphics& g)
{
    if (background != nullptr)
        background->paintInRect (g, getLocalBounds());

    // The field has a transparent background, so the label's own text would show through it.
    if (!isEditing() && g.reduceClipRegion (effectiveTextArea()))
        textImage.drawInRect (g, effectiveTextArea());
}

void FreeTypeLabel::resized()
{
    editor.setBounds (getLocalBounds());
    // Without a text area of its own, the text is measured against the label's bounds, which have
    // just changed.
    updateTooltip();
}
} // namespace agui
