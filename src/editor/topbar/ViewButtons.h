/*
 * Keeps a group of tabs and the view model in step: selectionChanged() carries a click to the
 * model, and viewModeChanged() carries the model's mode to the group, with the same number on both
 * sides.
 */
#pragma once

#include "app/viewmodels/MvlViewModel.h"
#include "gui/buttons/SwitchButtonGroup.h"
#include "gui/buttons/TextSwitchButton.h"

/** The tabs "List", "Mixer" and "EQ", which set and follow the view mode. */
class ViewButtons : public juce::Component, private agui::SwitchButtonGroup::Listener, private MvlViewModel::Listener
{
public:
    static constexpr int buttonWidth = 68, totalWidth = 3 * buttonWidth;

    explicit ViewButtons (MvlViewModel& model);

    void resized() override;

private:
    void selectionChanged (int index) override { viewModel.setViewMode (index); }
    void viewModeChanged (int mode) override { group.select (mode, false); }

    MvlViewModel& viewModel;
    agui::TextSwitchButton list { "List" }, mixer { "Mixer" }, eq { "EQ" };
    /* Declared after the buttons, so that it is destroyed before them. */
    agui::SwitchButtonGroup group;
};
