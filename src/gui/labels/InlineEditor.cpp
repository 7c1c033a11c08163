/*
 * Manages a text field that is a child of the host label only while typing goes on. Settings are
 * stored here and applied when a field is created, or at once if one is open. Return, Escape and
 * loss of focus end in the finished callback, which leaves reading the text and closing to the
 * label.
 */
#include "gui/labels/InlineEditor.h"

namespace agui
{
void InlineEditor::setFontHeight (int height)
{
    fontHeight = height;
    applySettings();
}

void InlineEditor::setMaxLength (int maxCharacters)
{
    editorMaxLength = maxCharacters;
    applySettings();
}

void InlineEditor::setAllowedCharacters (const juce::String& characters)
{
    allowedCharacters = characters;
    applySettings();
}

void InlineEditor::setJustification (juce::Justification newJustification)
{
    editorJustification = newJustification;
    applySettings();
}

void InlineEditor::setBounds (juce::Rectangle<int> area)
{
    bounds = area;
    applySettings();
}

void InlineEditor::applySettings()
{
    // Without a field the stored settings simply wait for create.
    if (!isOpen())
        return;

    field->applyFontToAllText (juce::Font (float (fontHeight)));
    field->setInputRestrictions (editorMaxLength, allowedCharacters);
    field->setJustification (editorJustification);
    field->setBounds (bounds);
}

juce::TextEditor& InlineEditor::create()
{
    // An alpha of zero makes the background and both outlines invisible, so the host's own
    // painting shows behind the text.
    static constexpr std::pair<int, juce::uint32> colours[] = { { juce::TextEditor::backgroundColourId, 0x00000000 },
                                                                { juce::TextEditor::outlineColourId, 0x00000000 },
                                                                { juce::TextEditor::focusedOutlineColourId,
                                                                  0x00000000 },
                                                                { juce::TextEditor::highlightColourId, 0xff264f78 },
                                                                { juce::CaretComponent::caretColourId, 0xff06f4ff } };
    // An open field is kept, with its text, so a label may call create to adjust it before open.
    if (isOpen())
        return *field;

    field = std::make_unique<juce::TextEditor>();

    for (const auto& [id, argb] : colours)
        field->setColour (id, juce::Colour (argb));

    field->setBorder ({});
    applySettings();
    field->addListener (this);
    host.addAndMakeVisible (*field);
    return *field;
}

void InlineEditor::open (const juce::String& text)
{
    create().setText (text, false);
    field->selectAll();
    host.repaint();

    // The posted call may run after the field has been closed, so it holds a SafePointer instead
    // of the field itself.
    const auto takeFocus = [target = juce::Component::SafePointer<juce::Component> (field.get())]
    {
        if (target != nullptr && target->isShowing())
            target->grabKeyboardFocus();
    };

    // Opened from a menu, the window has yet to hear that it has the focus back, and then gives it to someone else.
    takeFocus();
    juce::MessageManager::callAsync (takeFocus);
}

void InlineEditor::close()
{
    field.reset();
    host.repaint();
}

// The callback may close the editor and so destroy the field passed in here, which must not be
// used afterwards.
void InlineEditor::textEditorFocusLost (juce::TextEditor& editor)
{
    // With the mouse over it, the focus has gone to the field's own context menu.
    if (!editor.isMouseOver (true) && !editor.hasKeyboardFocus (true))
        finished (false);
}
} // namespace agui
