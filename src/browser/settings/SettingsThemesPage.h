#pragma once

#include "browser/settings/SettingsPage.h"
#include "browser/settings/ThemeFiles.h"
#include "gui/presets/PresetWidget.h"

/** The colours and lines of every panel, below a selector that loads and saves them as themes. */
class SettingsThemesPage : public SettingsPage
{
public:
    explicit SettingsThemesPage (MvlSettings& settings);

    /** Saves the present colours as the default theme, and makes that current. */
    void writeDefaultTheme() { themes.saveTheme (themes.getController().getDefaultPresetPath()); }

private:
    class ThemeColumn;

    void addThemeSelector();
    void addCabinetColumn (MvlSettings& settings);
    void addEqColumn (equi::Settings& eq);
    void addMatchAndMeterColumn (MvlSettings& settings);
    void addMeterGradient (juce::Rectangle<int> area, MvlSettings& settings);

    ThemeFiles themes;
    agui::PresetWidget themeSelector { themes.getController() };
    unst::KeyFollower meterColours;
};
