#pragma once

#include "gui/labels/FreeTypeLabel.h"
#include "gui/layers/MouseStateITag.h"

// What the editors of the settings rows have in common.
namespace unst
{
inline constexpr int fieldEditorFontHeight = 16;

/** A fill with a thin border that lights up under the mouse. The default fills are those of a number field. */
agui::ITagPtr makeFieldLook (juce::uint32 fill = 0xff141414, juce::uint32 fillUnderMouse = 0xff282828,
                             agui::CornerRadii radii = {});

/** Six significant digits with no trailing zeros, whatever the host's locale. */
juce::String formatNumber (double value);

/** Takes a comma for a decimal point. Text without a number gives 0. */
double parseNumber (const juce::String& typed);

/** A number that a click opens for typing. */
class NumberField : public agui::FreeTypeLabel
{
public:
    NumberField();
};
} // namespace unst
