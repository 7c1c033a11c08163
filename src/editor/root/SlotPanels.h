#pragma once

#include "gui/style/ITag.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MvlProcessor;

/** What the two views of the slots share: a strip along their bottom edge. */
class SlotPanel : public juce::Component
{
public:
    SlotPanel();

    void paint (juce::Graphics& g) override;

private:
    const agui::ITagPtr bottomTag;
};

/** The eight slots as rows. */
class ListPanel : public SlotPanel
{
public:
    explicit ListPanel (MvlProcessor& processor);

    void resized() override;

private:
    std::vector<std::unique_ptr<juce::Component>> rows;
};

/** The dimension mixer's pad, above an item for each slot. */
class MixerPanel : public SlotPanel
{
public:
    explicit MixerPanel (MvlProcessor& processor);

    void resized() override;

private:
    std::unique_ptr<juce::Component> content;
    std::vector<std::unique_ptr<juce::Component>> items;
};
