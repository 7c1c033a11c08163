/*
 * Puts swatches into the common row layout: alone, several in a strip, or beside a width field.
 * The swatches read and write their keys themselves, so the rows add placement and, for a stroke,
 * the handling of its width. A row with several parts hands a plain strip to setEditor(); its
 * resized() lets the base class place the strip first, then divides it.
 */
#include "browser/settings/widgets/ColorEditors.h"

namespace unst
{
ColorEditor::ColorEditor (const juce::String& caption, int captionWidth, bool showAlpha, SettingsBase& section, int key,
                          ResetMode resetMode)
    : WidgetBase (caption, captionWidth, section, { key }, resetMode), box (section, key, showAlpha)
{
    setEditor (box);
}

MultiColorEditor::MultiColorEditor (const juce::String& caption, int captionWidth, bool showAlpha,
                                    SettingsBase& section, const std::vector<int>& keys, int gapBetweenBoxes,
                                    ResetMode resetMode)
    : WidgetBase (caption, captionWidth, section, keys, resetMode), gap (gapBetweenBoxes)
{
    for (const auto key : keys)
        strip.addAndMakeVisible (boxes.add (std::make_unique<ColorBox> (section, key, showAlpha)));

    setEditor (strip);
}

void MultiColorEditor::resized()
{
    WidgetBase::resized();
    // The last box has no gap after it, so one gap is added before dividing. A strip of 100 with
    // gap 4 and 3 boxes gives a pitch of 34: boxes 30 wide at 0, 34 and 68, with 2 pixels left
    // over. The maximum avoids dividing by zero when there are no keys.
    const auto pitch = (strip.getWidth() + gap) / std::max (1, boxes.size());

    for (int i = 0; i < boxes.size(); ++i)
        boxes[i]->setBounds (pitch * i, 0, pitch - gap, strip.getHeight());
}

StrokeStyleEditor::StrokeStyleEditor (const juce::String& caption, int captionWidth, bool showAlpha,
                                      SettingsBase& section, int colourKey, int widthKey, ResetMode resetMode)
    : WidgetBase (caption, captionWidth, section, { colourKey, widthKey }, resetMode),
      box (section, colourKey, showAlpha)
{
    // Limits the width while parsing: "12,5" becomes 10 and "-1" becomes 0.
    widthField.textToValue = [] (const juce::String& typed) { return std::clamp (parseNumber (typed), 0.0, maxWidth); };
    widthField.onUserValue = [this, widthKey] (double width)
    { getSettings().changeFloat (widthKey, float (width), true); };

    strip.addAndMakeVisible (box);
    strip.addAndMakeVisible (widthField);
    setEditor (strip);
    showValueWith ([this, widthKey] { widthField.setValue (getSettings().getFloat (widthKey), false); });
}

void StrokeStyleEditor::resized()
{
    constexpr int gap = 3;

    WidgetBase::resized();

    auto area = strip.getLocalBounds();
    // Rounding down widens the middle: a strip of 100 gives halves of 48, 4 pixels apart.
    const auto half = (area.getWidth() - gap) / 2;
    box.setBounds (area.removeFromLeft (half));
    widthField.setBounds (area.removeFromRight (half));
}
} // namespace unst
