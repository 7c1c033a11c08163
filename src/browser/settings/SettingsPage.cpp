/*
 * Moves the rectangle `next` down the column as rows are taken from it, so the order of the calls
 * is the order on the page.
 */
#include "browser/settings/SettingsPage.h"

juce::Rectangle<int> SettingsPage::Column::takeRow()
{
    isEmpty = false;
    return std::exchange (next, next.translated (0, rowPitch));
}

agui::FreeTypeLabel& SettingsPage::Column::addLabel (const juce::String& text)
{
    auto& label = page.place<agui::FreeTypeLabel> (takeRow());
    label.setText (text);
    label.setTextColour (juce::Colours::white);
    label.setJustification (agui::TextJustification::centred);
    return label;
}

juce::Rectangle<int> SettingsPage::Column::addHeading (const juce::String& text)
{
    constexpr int fontSize = 14;

    // Asked before `addLabel`, whose `takeRow` clears the flag. A first heading at y = 8 stays
    // there, and the row below it lands at 8 + 24 + 8 = 40.
    if (!isEmpty)
        next.translate (0, sectionGap);

    auto& label = addLabel (text);
    label.setFontSize (fontSize);
    addGap();
    return label.getBounds();
}

juce::Rectangle<int> SettingsPage::Column::addSubHeading (const juce::String& text)
{
    return addLabel (text).getBounds();
}
