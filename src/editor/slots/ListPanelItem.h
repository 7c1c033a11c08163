#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MvlProcessor;

/** One row of the slot list: the slot's header, then its buttons and fourteen knobs, which are darkened and locked
    while the slot is off. The controls have fixed places in a row of 1071 x 92. Message thread only. */
class ListPanelItem final : public juce::Component
{
public:
    ListPanelItem (MvlProcessor& processor, int slot);
    ~ListPanelItem() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    struct Guts;

    const std::unique_ptr<Guts> guts;
};
