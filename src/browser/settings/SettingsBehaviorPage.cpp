/*
 * Fills the page with two columns, one for the knobs and one for the EQ, whose rows each tie an
 * editor to a key of the settings passed in. The constructor does all the work, and the page keeps
 * no state of its own. The rows about a new band's type come from a table, three for each
 * frequency range, so a further range needs just one more entry there.
 */
#include "browser/settings/SettingsBehaviorPage.h"

#include "browser/settings/widgets/ChoiceEditors.h"
#include "browser/settings/widgets/NumberEditors.h"
#include "eq/design/EQShape.h"

using namespace unst;

namespace
{
using Eq = equi::Settings;

// The second column starts at 396, which is 8 + 380 and a gap of 8. A caption width of 260 leaves
// 120 for the rest of the row.
constexpr int columnWidth = 380, captionWidth = 260;

struct FrequencyRange
{
    // `relation` is not ASCII, which is why captions are passed on as UTF-8 bytes and decoded in
    // `addRow`.
    const char *name, *relation;
    Eq::Key type, typeByDragging, limitHz;
};

constexpr FrequencyRange frequencyRanges[] {
    { "lower", "≤", Eq::lowerFreqDefaultFilter, Eq::lowerFreqDefaultFilterByDragging, Eq::lowerFreqHz },
    { "low", "≤", Eq::lowFreqDefaultFilter, Eq::lowFreqDefaultFilterByDragging, Eq::lowFreqHz },
    { "high", "≥", Eq::highFreqDefaultFilter, Eq::highFreqDefaultFilterByDragging, Eq::highFreqHz },
    { "higher", "≥", Eq::higherFreqDefaultFilter, Eq::higherFreqDefaultFilterByDragging, Eq::higherFreqHz },
};

ComboBoxEditor::Items bandTypeItems()
{
    using enum dsp1d::EQFilterType;
    // Each item pairs a type's enum value with its name, so the number does not depend on the
    // place in this list.
    ComboBoxEditor::Items items;

    for (const auto type :
         { bell, lowShelf, highPass, highShelf, lowPass, notch, bandPass, tiltShelf, flatTilt, flatTop })
        items.emplace_back (int (type), dsp1d::EQShape::typeName (type));

    return items;
}

void showInHertz (agui::FreeTypeLabel& label)
{
    // The label already holds its value by now. Setting that same value again has the text made
    // anew, with the unit.
    label.valueToText = [] (double hertz) { return formatNumber (hertz) + " Hz"; };
    label.setValue (label.getValue(), false);
}
} // namespace

SettingsBehaviorPage::SettingsBehaviorPage (MvlSettings& settings)
{
    setWantsKeyboardFocus (true);
    addKnobColumn (settings);
    addEqColumn (settings.eqSettings());
}

void SettingsBehaviorPage::addKnobColumn (MvlSettings& settings)
{
    Column column (*this, { 8, 8 }, columnWidth, captionWidth);

    column.addHeading ("General");
    column.addRow<ComboBoxEditor> ("double-click on knob to", juce::StringArray { "reset to default", "input value" },
                                   settings, MvlSettings::knobDoubleClickAction);

    column.addHeading ("Modifier Key");
    column.addRow<ModKeyEditor> ("knob fine-tuning", settings, MvlSettings::fineTuningControlType);
    column.addRow<ModKeyEditor> ("knob reset", settings, MvlSettings::knobClickToDefaultModkey);
}

void SettingsBehaviorPage::addEqColumn (Eq& eq)
{
    Column column (*this, { 396, 8 }, columnWidth, captionWidth);

    column.addHeading ("EQ");
    column.addRow<ModKeyEditor> ("band fine-tuning", eq, Eq::fineTuningControlType);
    column.addRow<ModKeyEditor> ("lock freq for band dragging", eq, Eq::handleDragLockXModkey);
    column.addRow<ModKeyEditor> ("adjust Q with vertical dragging", eq, Eq::handleDragYNotGainModkey);
    column.addRow<ModKeyEditor> ("adjust slope with mouse wheel", eq, Eq::handleWheelInvertActionModkey);

    const auto bandTypes = bandTypeItems();

    for (const auto& range : frequencyRanges)
    {
        // For the first range the captions read "lower freq default type", "lower freq default
        // type by dragging" and "lower freq ≤". The temporary strings last until `addRow` returns,
        // and it has made its own `juce::String` by then.
        const auto start = std::string (range.name) + " freq ";
        column.addRow<ComboBoxEditor> ((start + "default type").c_str(), bandTypes, eq, range.type);
        column.addRow<ComboBoxEditor> ((start + "default type by dragging").c_str(), bandTypes, eq,
                                       range.typeByDragging);
        showInHertz (column.addRow<ValueEditor> ((start + range.relation).c_str(), eq, range.limitHz).getLabel());
    }

    column.addRow<BoolSwitch> ("delete band with ctrl/command + right click ", eq,
                               Eq::enableCtrlRightClickDeleteBandShortcut);
}
