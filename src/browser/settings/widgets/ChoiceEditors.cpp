/*
 * Builds the rows that pick a value from a fixed choice. Each constructor wires two directions:
 * the control's callback stores the user's pick in the section with notification, and the function
 * given to showValueWith() puts the stored value back into the control. The drop-down rows work in
 * item ids, which the caller gives or which are positions from 0.
 */
#include "browser/settings/widgets/ChoiceEditors.h"

#include "app/settings/TableSettings.h"
#include "gui/text/Fonts.h"

namespace unst
{
namespace
{
ComboBoxEditor::Items numbered (const juce::StringArray& texts)
{
    ComboBoxEditor::Items items;

    // The id is the size of the list before the item goes in, so "a", "b" get 0 and 1.
    for (const auto& text : texts)
        items.emplace_back (int (items.size()), text);

    return items;
}

void fill (agui::ComboBox& box, const ComboBoxEditor::Items& items)
{
    auto& style = box.getMenuModel();
    style.fontData = agui::Fonts::getDefaultFont();
    style.fontSize = agui::Fonts::getDefaultFontSize();
    style.justification = agui::TextJustification::centred;

    for (const auto& [id, text] : items)
        box.addItem (id, text);
}
} // namespace

BoolSwitch::BoolSwitch (const juce::String& caption, int captionWidth, SettingsBase& section, int key,
                        ResetMode resetMode)
    : WidgetBase (caption, captionWidth, section, { key }, resetMode)
{
    const juce::Colour on (0xff008000), off (0xff808080);
    button.setStateColours (on, on, off, off);
    button.onValueChange = [this, key] (bool isOn) { getSettings().changeBool (key, isOn, true); };

    setEditor (button);
    showValueWith ([this, key] { button.setToggleState (getSettings().getBool (key), false); });
}

ComboBoxEditor::ComboBoxEditor (const juce::String& caption, int captionWidth, const Items& items,
                                SettingsBase& section, int key, ResetMode resetMode)
    : WidgetBase (caption, captionWidth, section, { key }, resetMode)
{
    fill (box, items);
    box.onChange = [this, key] { getSettings().changeInt (key, box.getSelectedId(), true); };

    setEditor (box);
    showValueWith ([this, key] { box.setSelectedId (getSettings().getInt (key), juce::dontSendNotification); });
}

ComboBoxEditor::ComboBoxEditor (const juce::String& caption, int captionWidth, const juce::StringArray& texts,
                                SettingsBase& section, int key, ResetMode resetMode)
    : ComboBoxEditor (caption, captionWidth, numbered (texts), section, key, resetMode)
{}

// The ids are the modifier codes themselves, so the key stores the code and not a position in the
// list.
ModKeyEditor::ModKeyEditor (const juce::String& caption, int captionWidth, SettingsBase& section, int key,
                            ResetMode resetMode)
    : ComboBoxEditor (
        caption, captionWidth,
        Items { { noModifierKey, "(empty)" }, { shiftKey, "shift" }, { ctrlKey, "ctrl" }, { altKey, "alt" } }, section,
        key, resetMode)
{}

ValueLevelEditor::ValueLevelEditor (const juce::String& caption, int captionWidth, std::vector<float> levelsToOffer,
                                    const juce::StringArray& labels, SettingsBase& section, int key,
                                    ResetMode resetMode)
    : WidgetBase (caption, captionWidth, section, { key }, resetMode), levels (std::move (levelsToOffer))
{
    const auto shownLevel = [this, key] { return nearestLevel (levels, getSettings().getFloat (key)); };

    // Whether there is an index depends on the levels alone, not on the value, and the levels are
    // const. This one check therefore also covers the dereference in the display function below.
    if (!shownLevel().has_value())
        return;

    // The ids are positions, which serve as indices into the levels. The labels must come in the
    // same order as these.
    fill (box, numbered (labels));

    box.onChange = [this, key]
    {
        // A negative id turns into a huge size_t, so this one comparison rejects it along with ids
        // past the last level.
        if (const auto index = size_t (box.getSelectedId()); index < levels.size())
            getSettings().changeFloat (key, levels[index], true);
    };

    setEditor (box);
    showValueWith ([this, shownLevel] { box.setSelectedId (*shownLevel(), juce::dontSendNotification); });
}

std::optional<int> nearestLevel (std::span<const float> levels, float value)
{
    // Each search looks for a neighbouring pair that breaks the order; finding none means that the
    // levels rise, or fall, strictly.
    const bool rises = std::ranges::adjacent_find (levels, std::greater_equal()) == levels.end();
    const bool falls = std::ranges::adjacent_find (levels, std::less_equal()) == levels.end();

    // With fewer than two levels there is no pair to break either order, so both are true. With
    // equal neighbours or a change of direction both are false.
    if (rises == falls)
        return {};

    // Compares the value with the midpoints in turn. Levels 0, 6, 12 have the midpoints 3 and 9: 2
    // gives index 0, 3 is not below 3 and gives 1, and 20 passes both and gives 2. For 12, 6, 0
    // the comparison is reversed, so 10 lies above 9 and gives 0. NaN fails each comparison and
    // ends at the last level.
    for (size_t i = 0; i + 1 < levels.size(); ++i)
        if (const auto midpoint = (levels[i] + levels[i + 1]) * 0.5f; rises ? value < midpoint : value > midpoint)
            return int (i);

    return int (levels.size()) - 1;
}
} // namespace unst
