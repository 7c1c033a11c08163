#include "eqeditor/match/ButtonKnobPanel.h"
#include "gui/values/RingKnob.h"
#include "processor/ProcessorFixture.h"
#include "support/ComponentSearch.h"

#include <gmock/gmock.h>

using namespace test;

// Each column holds its value over its knob over its name, and the columns spread out as the panel widens.
TEST (KnobPanel, CentresItsColumnsAndSpreadsThemOut)
{
    const TemporaryDataFolder data;
    MvlProcessor processor;
    eqmatchui::ButtonKnobPanel panel (processor.getEqMatchViewModel(), processor.getEqMatchPresets());

    // By hand: top = (height - 108) / 2, gap = (width - 20 - 3 * 68) / 2, columns at 10, 78 + gap and 146 + 2 * gap.
    for (const auto& [width, height, top, columns] :
         { std::tuple { 300, 140, 16, std::array { 10, 116, 222 } }, { 301, 150, 21, { 10, 116, 223 } } })
    {
        panel.setSize (width, height);

        for (int column = 0; const char* name : { "Smooth", "Depth", "Range" })
        {
            const auto& knob = find<agui::RingKnob> (panel, name);
            const int x = columns[std::size_t (column++)];
            EXPECT_EQ (panel.getLocalArea (&knob, knob.getLocalBounds()), juce::Rectangle (x + 10, top + 26, 48, 48))
                << name << " at " << width;
        }
    }
}
