#pragma once

#include "app/viewmodels/MvlViewModel.h"
#include "gui/components/BaseComponent.h"

/** All that the editor shows: the top bar and, below it, the view that the view model names. Message thread only. */
class MvlMainPanel : public agui::BaseComponent, public MvlViewModel::Listener, public juce::DragAndDropContainer
{
public:
    explicit MvlMainPanel (MvlProcessor& processor);
    ~MvlMainPanel() override;

    /** Darkens everything but the target, which alone still gets the mouse. */
    void showMaskAround (const juce::Component& target);
    void hideMask();

    void viewModeChanged (int mode) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    struct Children;

    const std::unique_ptr<Children> children;
};
