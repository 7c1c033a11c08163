#pragma once

#include "browser/settings/widgets/ColorBox.h"
#include "browser/settings/widgets/Fields.h"
#include "browser/settings/widgets/WidgetBase.h"

// The settings rows that are built on swatches.
namespace unst
{
/** One colour. */
class ColorEditor : public WidgetBase
{
public:
    ColorEditor (const juce::String& caption, int captionWidth, bool showAlpha, SettingsBase& section, int key,
                 ResetMode resetMode);

private:
    ColorBox box;
};

/** Several colours side by side, `gapBetweenBoxes` pixels apart. */
class MultiColorEditor : public WidgetBase
{
public:
    MultiColorEditor (const juce::String& caption, int captionWidth, bool showAlpha, SettingsBase& section,
                      const std::vector<int>& keys, int gapBetweenBoxes, ResetMode resetMode);

    void resized() override;

private:
    const int gap;
    juce::Component strip;
    juce::OwnedArray<ColorBox> boxes;
};

/** A line's colour and its width in pixels. */
class StrokeStyleEditor : public WidgetBase
{
public:
    static constexpr double maxWidth = 10.0;

    StrokeStyleEditor (const juce::String& caption, int captionWidth, bool showAlpha, SettingsBase& section,
                       int colourKey, int widthKey, ResetMode resetMode);

    void resized() override;

private:
    juce::Component strip;
    ColorBox box;
    NumberField widthField;
};
} // namespace unst
