#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace agui
{
/** The text field that a label swaps in for typing. The field exists only while it is open. */
class InlineEditor : private juce::TextEditor::Listener
{
public:
    static constexpr const char* numericCharacters = "+-0123456789.,";

    /** `onFinished` gets true for Return, and false for Escape or a click elsewhere. It should `close` the editor. */
    InlineEditor (juce::Component& hostLabel, int maxCharacters, std::function<void (bool commit)> onFinished)
        : host (hostLabel), finished (std::move (onFinished)), editorMaxLength (maxCharacters)
    {}

    /** These apply at once to an open field. An empty set allows any character. */
    void setFontHeight (int height);
    void setMaxLength (int maxCharacters);
    void setAllowedCharacters (const juce::String& characters);
    void setJustification (juce::Justification newJustification);
    void setBounds (juce::Rectangle<int> area);

    /** Adds an empty field to the host, unless there is one. */
    juce::TextEditor& create();

    /** Shows the text in the field, all selected, and takes the keyboard focus. */
    void open (const juce::String& text);
    void close();

    bool isOpen() const noexcept { return field != nullptr; }
    juce::String getText() const { return isOpen() ? field->getText() : juce::String(); }

private:
    void applySettings();

    void textEditorReturnKeyPressed (juce::TextEditor&) override { finished (true); }
    void textEditorEscapeKeyPressed (juce::TextEditor&) override { finished (false); }
    void textEditorFocusLost (juce::TextEditor&) override;

    juce::Component& host;
    std::function<void (bool)> finished;
    int fontHeight = 12, editorMaxLength;
    juce::String allowedCharacters = numericCharacters;
    juce::Justification editorJustification = juce::Justification::centred;
    juce::Rectangle<int> bounds;
    std::unique_ptr<juce::TextEditor> field;
};
} // namespace agui
