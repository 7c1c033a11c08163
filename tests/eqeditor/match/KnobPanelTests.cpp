#include "eqeditor/match/ButtonKnobPanel.h"
#include "gui/values/RingKnob.h"
#include "processor/ProcessorFixture.h"
#include "support/ComponentSearch.h"
#include "support/InputDriver.h"
#include "support/MessagePump.h"

#include <gmock/gmock.h>

using namespace test;

namespace
{
using KnobPanelInput = ProcessorFixture;
} // namespace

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

// Notches that come less than 300 ms apart make one gesture, however long the wheel turns; it ends after a pause.
TEST_F (KnobPanelInput, AToneMatchingKnobTurnedByTheWheelForLongIsOneUndoStep)
{
    using namespace std::chrono_literals;
    processor.resetHistory (true);
    eqmatchui::ButtonKnobPanel panel (processor.getEqMatchViewModel(), processor.getEqMatchPresets());
    panel.setSize (300, 140);
    const TestWindow window (panel);
    const auto& knob = find<agui::RingKnob> (panel, "Smooth");
    const auto& smooth = *processor.getEqMatchParam (eqmatchui::MatcherParam::smooth);
    const double before = smooth.getNormalised();

    // Away from the nearer end, so that every notch moves the value.
    const int notch = before < 0.5 ? 1 : -1;
    mouse::moveTo (centreOf (knob));

    for (const auto start = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() - start < 900ms;)
    {
        mouse::wheel (notch);
        pumpFor (20ms);
    }

    ASSERT_TRUE (
        pumpUntil ([&] { return !processor.getEqMatchViewModel().knobDragFlag (eqmatchui::MatcherParam::smooth); }));
    EXPECT_GT (std::abs (smooth.getNormalised() - before), 0.2);
    EXPECT_EQ (countUndoSteps(), 1);
    EXPECT_NEAR (smooth.getNormalised(), before, 1e-6);
}
