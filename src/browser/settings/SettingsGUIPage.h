#pragma once

#include "app/settings/MvlSettings.h"
#include "browser/settings/SettingsPage.h"

/** The editor's scale, and the ranges of the level meter and of the IR spectra. */
class SettingsGUIPage : public SettingsPage
{
public:
    explicit SettingsGUIPage (MvlSettings& settings);
};
