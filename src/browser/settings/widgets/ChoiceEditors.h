#pragma once

#include "browser/settings/widgets/WidgetBase.h"
#include "gui/buttons/TextSwitchButton.h"
#include "gui/menus/ComboBox.h"

#include <optional>
#include <span>

// The settings rows in which a value is picked.
namespace unst
{
/** An on/off switch for a bool key. */
class BoolSwitch : public WidgetBase
{
public:
    BoolSwitch (const juce::String& caption, int captionWidth, SettingsBase& section, int key, ResetMode resetMode);

private:
    agui::TextSwitchButton button { "off", "on" };
};

/** A drop-down for an int key, which stores the item's id. A value that no item has shows as no selection. */
class ComboBoxEditor : public WidgetBase
{
public:
    using Items = std::vector<std::pair<int, juce::String>>;

    ComboBoxEditor (const juce::String& caption, int captionWidth, const Items& items, SettingsBase& section, int key,
                    ResetMode resetMode);

    /** The ids are the positions, from 0. */
    ComboBoxEditor (const juce::String& caption, int captionWidth, const juce::StringArray& texts,
                    SettingsBase& section, int key, ResetMode resetMode);

private:
    agui::ComboBox box;
};

/** A drop-down for a `ModifierKeyCode`. */
class ModKeyEditor : public ComboBoxEditor
{
public:
    ModKeyEditor (const juce::String& caption, int captionWidth, SettingsBase& section, int key, ResetMode resetMode);
};

/** A drop-down of labelled levels for a float key. It shows the level nearest to the value. Unless the levels rise or
    fall strictly, the row has no editor. */
class ValueLevelEditor : public WidgetBase
{
public:
    ValueLevelEditor (const juce::String& caption, int captionWidth, std::vector<float> levelsToOffer,
                      const juce::StringArray& labels, SettingsBase& section, int key, ResetMode resetMode);

private:
    const std::vector<float> levels;
    agui::ComboBox box;
};

/** The index of the nearest level: the later of two that are as near, and the last for NaN. There is none unless at
    least two levels rise or fall strictly. */
std::optional<int> nearestLevel (std::span<const float> levels, float value);
} // namespace unst
