#pragma once

#include "eqmodel/match/PresetFolders.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace eqmatchui
{
/** The matcher's knobs "Smooth", "Depth" and "Range", each under a value that can be typed over. Message thread. */
class ButtonKnobPanel final : public juce::Component
{
public:
    ButtonKnobPanel (VMGuts&, PresetFolders&);
    ~ButtonKnobPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    class Column;

    std::vector<std::unique_ptr<Column>> columns;
};
} // namespace eqmatchui
