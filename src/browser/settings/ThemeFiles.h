#pragma once

#include "app/settings/MvlSettings.h"
#include "browser/settings/widgets/KeyFollower.h"
#include "gui/presets/PresetController.h"

/** The ".mvl_theme" files in the per-user folder "themes", and which of them the settings hold.

    The current theme is remembered in the settings. It becomes "(custom)" when a theme key changes other than by
    loading. If there is no default theme yet, the present colours are saved as that. Message thread only.
*/
class ThemeFiles
{
public:
    explicit ThemeFiles (MvlSettings& settingsToTheme);

    agui::PresetController& getController() noexcept { return controller; }

    /** These make the file the current theme. If they fail they return false, and nothing has changed. */
    bool loadTheme (const juce::File& file);
    bool saveTheme (const juce::File& file);

private:
    void themeKeyChanged();
    void makeCurrent (const juce::File& file);

    MvlSettings& settings;
    agui::PresetController controller;
    bool isLoading = false;
    unst::KeyFollower commonKeys, eqKeys, eqMatchKeys;
};
