/*
 * Builds a single column of rows that offer fixed choices, each made from a list of labels and
 * tied to one key of the settings.
 */
#include "browser/settings/SettingsGUIPage.h"

#include "browser/settings/widgets/ChoiceEditors.h"
#include "skin/UiScale.h"

namespace
{
juce::StringArray scaleLabels()
{
    // Label i is made from `uiScaleFactor (i)` for levels 0 to 4, and a factor of 1.25 reads
    // "125%".
    constexpr int numScaleLevels = 5;
    juce::StringArray labels;

    for (int level = 0; level < numScaleLevels; ++level)
        labels.add (juce::String (juce::roundToInt (100.0f * uiScaleFactor (level))) + "%");

    return labels;
}

// Label i belongs to level i, so both lists must keep the same order and length.
juce::StringArray decibelLabels (const std::vector<float>& levels)
{
    juce::StringArray labels;

    for (const auto level : levels)
        labels.add (juce::String (juce::roundToInt (level)) + " dB");

    return labels;
}
} // namespace

SettingsGUIPage::SettingsGUIPage (MvlSettings& settings)
{
    constexpr int columnWidth = 360, captionWidth = 240;
    // The highest floor, -90, lies below the lowest ceiling, -60, so any choice of minimum and
    // maximum for the IR spectrum leaves a range of at least 30 dB.
    const std::vector<float> floorsDb { -180, -150, -120, -90 }, ceilingsDb { -60, -45, -30, -15, 0 };

    Column column (*this, { 8, 8 }, columnWidth, captionWidth);

    const auto addLevels = [&] (const char* caption, const std::vector<float>& levels, int key)
    { column.addRow<unst::ValueLevelEditor> (caption, levels, decibelLabels (levels), settings, key); };

    column.addHeading ("General");
    column.addRow<unst::ComboBoxEditor> ("global scale", scaleLabels(), settings, MvlSettings::globalScaleLevel);
    addLevels ("levelmeter display min dB", floorsDb, MvlSettings::levelmeterMinDb);

    column.addHeading ("IR List");
    addLevels ("IR spectrum display max dB", ceilingsDb, MvlSettings::irDisplayMaxDb);
    addLevels ("IR spectrum display min dB", floorsDb, MvlSettings::irDisplayMinDb);
}
