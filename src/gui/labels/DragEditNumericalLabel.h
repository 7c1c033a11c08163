#pragma once

#include "gui/labels/InlineEditor.h"
#include "gui/text/FreeTypeTextImage.h"
#include "gui/values/GUIMouseDrag.h"

#include <array>

namespace agui
{
/** A number from 0 to 1 that is dragged like a knob or typed in, shown as texts and an optional bar. */
class DragEditNumericalLabel : public GUIMouseDrag<float>
{
public:
    /** The texts of parts 0, 1 and 2, such as the digits, the decimals and the unit. */
    struct UIFormat
    {
        juce::String first {}, second {}, third {};
    };

    struct TextPartStyle
    {
        juce::Rectangle<int> area {}; ///< the part is not drawn while this is empty
        ResourceView font {};         ///< without one, the default font stays, with its own size and offset
        int fontSize = 0;
        int yOffset = 0;
        juce::Colour colour = juce::Colours::black;
        TextJustification justification = TextJustification::centred;
        int loadFlags = 0;
        bool hinting = true;
    };

    struct TextPart
    {
        TextPartStyle style;
        FreeTypeTextImage image;

        void draw (juce::Graphics& g);
    };

    DragEditNumericalLabel();

    /** Whether a double click opens the editor, and where. */
    void setEditable (bool canEdit, juce::Rectangle<int> editorArea);
    void setEditorFontHeight (int height) { editor.setFontHeight (height); }
    void setBackground (ITagPtr tag) { replaceStyle (background, std::move (tag)); }
    void setMainTextStyle (const TextPartStyle& style);

    /** The bar: it grows upwards or rightwards, from its end or its middle. There is none while its area is empty. */
    void setStyle (juce::Rectangle<int> area, bool vertical, juce::Colour backgroundColour, juce::Colour fillColour,
                   bool bipolar);

    void hideEditor (bool commit);
    bool isEditing() const noexcept { return editor.isOpen(); }

    void paint (juce::Graphics& g) override;
    void parentHierarchyChanged() override { valueChanged (getValue()); }

    /** The conversions may be replaced, but not emptied. Typed text gives the widget's value, not the display value. */
    std::function<double (float)> toDisplayValue = [] (float v) { return double (v); };
    std::function<UIFormat (double)> valueToFormat = [] (double v) { return UIFormat { juce::String (v) }; };
    std::function<juce::String (double)> valueToEditorText = [] (double v) { return juce::String (v, 2); };
    std::function<double (juce::String)> textToValue = [] (const juce::String& typed)
    { return typed.getDoubleValue(); };

    /** The last is the owner's to fill, and stays visible beside the editor. */
    std::array<TextPart, 4> textParts;

protected:
    void valueChanged (float newValue) override;
    void onMouseDoubleClick (const juce::MouseEvent& event) override;
    void onMouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

private:
    static constexpr int editorMaxLength = 10;

    void drawBar (juce::Graphics& g, float proportion) const;
    void commitValue (float typedValue);

    ITagPtr background;
    InlineEditor editor { *this, editorMaxLength, [this] (bool commit) { hideEditor (commit); } };
    bool editable = false;

    juce::Rectangle<int> barArea;
    bool barVertical = true, barBipolar = false;
    juce::Colour barBackgroundColour, barFillColour;
};
} // namespace agui
