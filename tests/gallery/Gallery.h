/*
 * Declares the component that owns the sample widgets together with the models behind them.
 * Members are destroyed in reverse order, so the widgets go before the menu, the button group, the
 * presets and the meter source; keep them below these.
 */
#pragma once

#include "eq/metering/LevelMeter.h"
#include "gui/buttons/SwitchButtonGroup.h"
#include "gui/menus/PopUpMenu.h"
#include "gui/presets/PresetController.h"
#include "support/TemporaryFolder.h"

#include <memory>
#include <vector>

/** Every widget of the toolkit in its states, one kind to a row. */
class Gallery : public juce::Component
{
public:
    Gallery();

    /** Returns the item that has a sub-menu. */
    juce::Component& showMenu();
    void showDialog();

    bool wasClosed() const noexcept { return closed; }

    /* Stores and returns the same answer: Escape is taken and marks the gallery closed, while
       another key stores false and is passed on. */
    bool keyPressed (const juce::KeyPress& key) override { return closed = key.isKeyCode (juce::KeyPress::escapeKey); }

private:
    void startRow (const juce::String& title, int height);

    template <typename Widget, typename... Arguments>
    Widget& add (int width, Arguments&&... arguments);

    void addLayers();
    void addButtons();
    void addSwitches();
    void addKnobs();
    void addLabels();
    void addFonts();
    void addMeters();
    void addPickers();
    void addColours();
    void fillMenu();
    void feedMeter();

    /* Must stand above presets, which is built from its folder. */
    test::TemporaryFolder presetFolder;
    agui::PresetController presets { presetFolder.folder(), ".preset", "Default" };
    ::LevelMeter meterSource;
    /* Idle until addMeters starts it. */
    agui::TimerFun meterFeed { 20, [this] (agui::TimerFun&) { feedMeter(); } };
    agui::SwitchButtonGroup tabs;
    agui::PopUpMenu menu;
    std::vector<std::unique_ptr<juce::Component>> widgets;
    /* The space that no row has taken yet, and what is left of the current row. */
    juce::Rectangle<int> freeSpace, row;
    bool closed = false;
};
