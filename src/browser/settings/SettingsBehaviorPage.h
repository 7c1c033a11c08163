#pragma once

#include "app/settings/MvlSettings.h"
#include "browser/settings/SettingsPage.h"

/** How knobs and the EQ curve answer to the mouse and its modifier keys, and which type a new EQ band gets. */
class SettingsBehaviorPage : public SettingsPage
{
public:
    explicit SettingsBehaviorPage (MvlSettings& settings);

private:
    void addKnobColumn (MvlSettings& settings);
    void addEqColumn (equi::Settings& eq);
};
