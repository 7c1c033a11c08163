#pragma once

#include "gui/components/BaseComponent.h"
#include "gui/labels/InlineEditor.h"
#include "gui/text/FreeTypeTextImage.h"
#include "gui/values/ValueBinding.h"

#include <limits>

namespace agui
{
/** One line of text, or a formatted number, which can be typed over. Only Return commits what was typed. */
class FreeTypeLabel : public BaseComponent,
                      public ValueSender<double>,
                      public ValueRequest<double>,
                      public juce::SettableTooltipClient
{
public:
    enum class EditMode
    {
        numeric = 0, ///< up to 20 characters of a number, which becomes the value
        text = 1     ///< up to 40 characters of any kind, which become the text
    };

    FreeTypeLabel();

    void setText (const juce::String& text);
    const juce::String& getText() const noexcept { return textImage.getText(); }

    /** Always refreshes the text. With `notify`, a value that differs is reported as one gesture. */
    void setValue (double newValue, bool notify);
    double getValue() const noexcept { return value; }

    void setFont (ResourceView font, int size, int verticalOffset);
    void setFontSize (int size);
    void setTextColour (juce::Colour colour);
    void setJustification (TextJustification justification, bool alsoEditor = false);

    /** The text is placed in this area and clipped to it. An empty one stands for the whole label. */
    void setTextArea (juce::Rectangle<int> area);
    void setBackground (ITagPtr tag) { replaceStyle (background, std::move (tag)); }

    /** Whether the tooltip shows the text when it does not fit. */
    void setTooltipWhenTruncated (bool enabled);

    void setEditable (bool canEdit) noexcept { editable = canEdit; }
    void setEditOnSingleClick (bool singleClick) noexcept { editOnSingleClick = singleClick; }
    void setEditorFontHeight (int height) { editor.setFontHeight (height); }
    void setAllowedCharacters (const juce::String& characters) { editor.setAllowedCharacters (characters); }
    void setEditMode (EditMode mode);

    /** Opens the editor whether or not the label is editable by a click. */
    void showEditor();
    void hideEditor (bool commit);
    bool isEditing() const noexcept { return editor.isOpen(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The conversions may be replaced, but not emptied. */
    std::function<juce::String (double)> valueToText = [] (double v) { return juce::String (v); };
    std::function<juce::String (double)> valueToEditorText = [] (double v) { return juce::String (v, 2); };
    std::function<double (juce::String)> textToValue = [] (const juce::String& typed)
    { return typed.getDoubleValue(); };
    std::function<juce::String (juce::String)> editorTextFilter = [] (juce::String typed) { return typed; };

    /** Called in this order before the gesture of a reported value. */
    std::function<void()> onUserEdit;
    std::function<void (double)> onUserValue;

    std::function<void (juce::String)> onTextChanged;
    std::function<void()> onEditorHidden;

protected:
    void onMouseDown (const juce::MouseEvent&) override;
    void onMouseDoubleClick (const juce::MouseEvent&) override;

private:
    static constexpr int maxNumberLength = 20, maxTextLength = 40;

    void commitText (const juce::String& typed);
    void textLayoutChanged();
    void updateTooltip();
    juce::Rectangle<int> effectiveTextArea() const { return textArea.isEmpty() ? getLocalBounds() : textArea; }

    FreeTypeTextImage textImage;
    InlineEditor editor { *this, maxNumberLength, [this] (bool commit) { hideEditor (commit); } };
    EditMode editMode = EditMode::numeric;
    bool editable = false, editOnSingleClick = false, tooltipWhenTruncated = false;
    double value = std::numeric_limits<double>::quiet_NaN();
    juce::Rectangle<int> textArea;
    ITagPtr background;
};
} // namespace agui
