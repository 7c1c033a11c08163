/*
 * Builds two rows for float keys, one with a typed number and one with a draggable percentage.
 * Both store the user's value through changeFloat() and show what the section holds. A ratio is
 * stored as 0 to 1 but shown and typed in percent: the field's text functions convert it, and the
 * callback that stores it enforces the range.
 */
#include "browser/settings/widgets/NumberEditors.h"

namespace unst
{
ValueEditor::ValueEditor (const juce::String& caption, int captionWidth, SettingsBase& section, int key,
                          ResetMode resetMode)
    : WidgetBase (caption, captionWidth, section, { key }, resetMode)
{
    field.onUserValue = [this, key] (double value) { getSettings().changeFloat (key, float (value), true); };

    setEditor (field);
    showValueWith ([this, key] { field.setValue (getSettings().getFloat (key), false); });
}

RatioEditor::RatioEditor (const juce::String& caption, int captionWidth, SettingsBase& section, int key,
                          ResetMode resetMode)
    : WidgetBase (caption, captionWidth, section, { key }, resetMode)
{
    const auto asPercent = [] (double ratio) { return juce::String (ratio * 100.0, 2); };

    field.setBackground (makeFieldLook());
    field.setEditorFontHeight (fieldEditorFontHeight);
    field.resetOnDoubleClick = false;
    field.dragSensitivity = 1.4f;

    field.valueToEditorText = asPercent;
    field.valueToFormat = [asPercent] (double ratio)
    { return agui::DragEditNumericalLabel::UIFormat { asPercent (ratio) + "%" }; };
    // Undoes asPercent: both "50" and "50%" give 0.5, since parsing stops at the sign.
    field.textToValue = [] (const juce::String& typed) { return parseNumber (typed) / 100.0; };
    // Typed text can lie outside the range: "150" parses to 1.5 and is stored as 1.
    field.onValueChange = [this, key] (float ratio)
    { getSettings().changeFloat (key, std::clamp (ratio, 0.0f, 1.0f), true); };

    setEditor (field);
    showValueWith ([this, key] { field.setValue (getSettings().getFloat (key)); });
}

void RatioEditor::resized()
{
    constexpr int barColumnWidth = 10, barWidth = 2, barInset = 2;
    const juce::Colour trackColour (0xff4a4d58), fillColour (0xffcbcbcb);

    WidgetBase::resized();

    // The field has its size only after the base class has run. Of a field 100 wide, the text gets
    // 0 to 90 and the bar the 2 pixels from 90, which leaves the rest of its column empty.
    auto textArea = field.getLocalBounds();
    const auto bar = textArea.removeFromRight (barColumnWidth).withWidth (barWidth).reduced (0, barInset);

    field.setEditable (true, textArea);
    field.setStyle (bar, true, trackColour, fillColour, false);
    field.setMainTextStyle ({ .area = textArea, .colour = juce::Colours::white });
}
} // namespace unst
