/*
 * Styles the three tabs, puts them in one group and lines them up in equal widths.
 */
#include "editor/topbar/ViewButtons.h"

#include "skin/SkinResources.h"

ViewButtons::ViewButtons (MvlViewModel& model) : viewModel (model)
{
    const juce::Colour ground (SkinResources::panelColour);
    const auto selected = ground.interpolatedWith (juce::Colours::black, 0.25f);

    // A button's place in the group is its view mode.
    for (auto* button : { &list, &eq, &mixer })
    {
        button->setFontSize (15);
        button->setToggleColours (true, SkinResources::lightTextColour(), SkinResources::greyTextColour());
        button->setStateColours (selected, selected, ground, ground);
        button->setCornerSize (0.0f);
        group.addButton (button);
        addAndMakeVisible (button);
    }

    // Selected before the group has its listener, so that the starting mode is not sent back to
    // the model.
    group.select (viewModel.getViewMode(), false);
    group.addListener (this);
    viewModel.addListener (this);
}

void ViewButtons::resized()
{
    auto area = getLocalBounds();

    // The order on screen differs from the group's, where EQ is 1 and Mixer is 2.
    for (auto* button : { &list, &mixer, &eq })
        button->setBounds (area.removeFromLeft (buttonWidth));
}
