/*
 * Gives the editors one look and one way to turn numbers into text and back. NumberField combines
 * the default look with formatNumber() and parseNumber(), which a row can replace afterwards, as a
 * stroke's width does.
 */
#include "browser/settings/widgets/Fields.h"

#include "gui/layers/ColorITag.h"

#include <charconv>

namespace unst
{
agui::ITagPtr makeFieldLook (juce::uint32 fill, juce::uint32 fillUnderMouse, agui::CornerRadii radii)
{
    constexpr juce::uint32 border = 0xff2e2e2e, borderUnderMouse = 0xff5c5c5c;

    const auto makeLayer = [radii] (juce::uint32 fillColour, juce::uint32 borderColour) -> agui::ITagPtr
    {
        auto layer = miniwl::makeRef<agui::ColorITag> (fillColour);
        layer->setBorderColourArgb (borderColour);
        layer->setBorderWidth (1.0f);
        layer->setCornerRadii (radii);
        return layer;
    };

    const auto underMouse = makeLayer (fillUnderMouse, borderUnderMouse);
    return miniwl::makeRef<agui::MouseStateITag> (makeLayer (fill, border), underMouse, underMouse);
}

juce::String formatNumber (double value)
{
    constexpr int significantDigits = 6;
    char text[32];
    // to_chars() writes no terminating null, so the length comes from the end pointer. A float
    // 0.1, which is 0.100000001 as a double, gives "0.1", and 1234567 gives "1.23457e+06".
    const auto end = std::to_chars (text, std::end (text), value, std::chars_format::general, significantDigits).ptr;
    return { text, size_t (end - text) };
}

double parseNumber (const juce::String& typed)
{
    // getDoubleValue() knows only the point, so "0,5" is turned into "0.5" first.
    return typed.replaceCharacter (',', '.').getDoubleValue();
}

NumberField::NumberField()
{
    setBackground (makeFieldLook());
    setTextColour (juce::Colours::white);
    setJustification (agui::TextJustification::centred);
    setEditable (true);
    setEditOnSingleClick (true);
    setEditMode (EditMode::numeric);
    setEditorFontHeight (fieldEditorFontHeight);

    valueToText = valueToEditorText = formatNumber;
    textToValue = parseNumber;
}
} // namespace unst
