/*
 * Builds the top bar and all views once, then switches between them by visibility alone, so a
 * hidden view keeps its state and its bounds. The view model's mode reaches viewModeChanged(),
 * which is also called once at construction.
 */
#include "editor/root/MvlMainPanel.h"

#include "app/service/NewUpdateChecker.h"
#include "editor/column/CabinetManager.h"
#include "editor/eqs/EQsPanel.h"
#include "editor/root/SlotPanels.h"
#include "editor/topbar/TopBar.h"
#include "gui/components/Mask.h"
#include "processor/MvlProcessor.h"
#include "skin/SkinResources.h"

struct MvlMainPanel::Children
{
    explicit Children (MvlProcessor& owner) : processor (owner) {}

    // Stays ahead of the widgets: their initialisers read it, and members are initialised in the
    // order of declaration.
    MvlProcessor& processor;

    TopBar topBar { processor };
    CabinetManager cabinetManager { processor };
    ListPanel listPanel { processor };
    MixerPanel mixerPanel { processor };
    EQsPanel eqsPanel { processor };
    agui::Mask mask {};

    // A window of its own, since the EQ view's OpenGL window would hide a child.
    // It is shared, or each editor would show the same tip.
    juce::SharedResourcePointer<juce::TooltipWindow> tooltipWindow {};
    ProductUtils::UpdateChecker runnerUser {};
};

MvlMainPanel::MvlMainPanel (MvlProcessor& processor) : children (std::make_unique<Children> (processor))
{
    setOpaque (true);
    addAndMakeVisible (children->topBar);
    addChildComponent (children->cabinetManager);
    addChildComponent (children->listPanel);
    addChildComponent (children->mixerPanel);
    addChildComponent (children->eqsPanel);
    // Added last, so that it lies in front of the other children.
    addChildComponent (children->mask);

    processor.getViewModel().addListener (this);
    // The views were added hidden, so without this call none would show until the mode next
    // changed.
    MvlMainPanel::viewModeChanged (processor.getViewModel().getViewMode());
}

// Defined here because the unique_ptr can delete Children only where that type is complete.
MvlMainPanel::~MvlMainPanel() = default;

void MvlMainPanel::showMaskAround (const juce::Component& target)
{
    children->mask.showAround (target);
}

void MvlMainPanel::hideMask()
{
    children->mask.setVisible (false);
}

void MvlMainPanel::viewModeChanged (int mode)
{
    children->cabinetManager.setVisible (mode != MvlViewModel::eqView);
    children->listPanel.setVisible (mode == MvlViewModel::slotListView);
    children->mixerPanel.setVisible (mode == MvlViewModel::mixerView);
    children->eqsPanel.setVisible (mode == MvlViewModel::eqView);
}

void MvlMainPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (SkinResources::windowColour));
}

void MvlMainPanel::resized()
{
    constexpr int topBarHeight = 44, gapBelowTopBar = 7, columnWidth = 412, sideGap = 5;

    auto area = getLocalBounds();
    children->mask.setBounds (area);
    children->topBar.setBounds (area.removeFromTop (topBarHeight));
    area.removeFromTop (gapBelowTopBar);

    // The EQ view takes the full width, so its bounds are set before the column is cut off. The
    // list and the mixer share what remains, as at most one of them is visible.
    children->eqsPanel.setBounds (area);
    children->cabinetManager.setBounds (area.removeFromLeft (columnWidth));
    children->listPanel.setBounds (area.reduced (sideGap, 0));
    children->mixerPanel.setBounds (area.reduced (sideGap, 0));
}
