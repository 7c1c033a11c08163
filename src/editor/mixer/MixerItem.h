#pragma once

#include "editor/slots/SlotBar.h"

/** A slot's bar in the row under the mixer pad. */
class MixerItem final : public SlotBar
{
public:
    MixerItem (int slotIndex, MvlProcessor& processor) : SlotBar ({ processor, slotIndex }, fileMenuItems(), {})
    {
        refresh();
    }

    void paint (juce::Graphics& g) override { paintBar (g); }
    void resized() override { layOutBar (getWidth() - 1); }
};
