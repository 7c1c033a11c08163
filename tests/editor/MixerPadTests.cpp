/*
 * Moves the mixer's point with the mouse and compares its two parameters with the weights shown on
 * the slots' labels. Pixel distances turn into parameter values through the pad's width: the
 * centre is (0.5, 0.5), and 546.75 pixels make 1.0. Labels follow a little later, so weights are
 * awaited, while the parameters are read at once. Another test compares the labels' placement
 * around polygons of one to eight vertices with a table.
 */
#include "editor/SlotTest.h"
#include "editor/mixer/MixerVertexLabel.h"

using testing::DoubleNear;
using testing::Pair;

namespace test
{
/** The pad's square is 546.75 pixels wide, and its centre lies at (952.5, 415.5) in the editor. */
class MixerPad : public SlotTest
{
protected:
    // Relies on the y parameter following directly after x in the host's order.
    static constexpr int xIndex = irGroupParamIndex (er3::GroupParam::mixerX), yIndex = xIndex + 1;

    MixerPad() { processor.getViewModel().setViewMode (MvlViewModel::mixerView); }

    std::pair<double, double> point() const
    {
        return { processor.getParam (xIndex)->getValue(), processor.getParam (yIndex)->getValue() };
    }

    // One pixel is worth 1 / 546.75, about 0.0018, so the tolerance is roughly a pixel.
    static auto isAt (double x, double y) { return Pair (DoubleNear (x, 0.002), DoubleNear (y, 0.002)); }

    /** Waits until the labels that are visible show these weights. */
    bool showsWeights (const std::vector<juce::String>& weights) const
    {
        // Compares the whole list in the order of the components, so a label too many or too few
        // fails as well. The last text inside a label is its weight.
        return pumpUntil (
            [&]
            {
                std::vector<juce::String> shown;

                for (const auto* label : findAll<MixerVertexLabel> (*editor))
                    if (label->isVisible())
                        shown.push_back (findAll<agui::FreeTypeLabel> (*label).back()->getText());

                return shown == weights;
            });
    }
};

TEST (MixerVertexPlacement, LabelsFaceAwayFromThePolygon)
{
    enum
    {
        top = 1,
        leftUp = 2,
        rightUp = 4,
        bottom = 8,
        leftLow = 16,
        rightLow = 32
    };

    // The row for n vertices is at n - 1. From three vertices on, the first is at the top and the
    // rest follow clockwise.
    const std::vector<std::vector<int>> polygons {
        { rightLow },
        { leftLow, rightLow },
        { top, rightLow, leftLow },
        { top, rightUp, bottom, leftUp },
        { top, rightUp, rightLow, leftLow, leftUp },
        { top, rightUp, rightLow, bottom, leftLow, leftUp },
        { top, rightUp, rightUp, rightLow, leftLow, leftUp, leftUp },
        { top, rightUp, rightUp, rightLow, bottom, leftLow, leftUp, leftUp },
    };

    for (const auto& expected : polygons)
        for (int vertex = 0, count = int (expected.size()); vertex < count; ++vertex)
            EXPECT_EQ (int (MixerVertexLabel::placementFor (vertex, count)), expected[size_t (vertex)])
                << vertex << " of " << count;
}

TEST_F (MixerPad, DraggingThePointWeighsTheSlotsInOneUndoStep)
{
    loadSlots (2);
    ASSERT_TRUE (showsWeights ({ "50.0%", "50.0%" }));

    // This press is about 34 pixels below the point, so it must not take hold of it.
    mouse::drag (at (952, 450), { -100, 0 });
    EXPECT_TRUE (gestures.begun.empty()) << "a press beside the point";

    // 137 / 546.75 is 0.251, which leaves x at 0.249. With two slots, x is the second one's share.
    mouse::drag (at (952, 415), { -137, 0 });
    EXPECT_THAT (point(), isAt (0.249, 0.5));
    EXPECT_TRUE (showsWeights ({ "75.1%", "24.9%" }));
    EXPECT_EQ (gestures.ended, (std::map<int, int> { { xIndex, 1 }, { yIndex, 1 } }));
    screenshot ("mixer-two");

    // Starts where the first drag ended, at 952 - 137 = 815. The point may leave the square, to
    // 0.249 - 0.549 = -0.3, but the weights stop at 100% and 0%.
    mouse::drag (at (815, 415), { -300, 0 });
    EXPECT_THAT (point(), isAt (-0.299, 0.5));
    EXPECT_TRUE (showsWeights ({ "100.0%", "0.0%" }));

    EXPECT_EQ (undoAll(), 2);
    EXPECT_TRUE (showsWeights ({ "50.0%", "50.0%" }));
}

TEST_F (MixerPad, DoubleClicksJumpSnapAndResetAndCtrlClickResets)
{
    loadSlots (4);
    ASSERT_TRUE (showsWeights ({ "25.0%", "25.0%", "25.0%", "25.0%" }));

    // By distance this is about (0.514, 0.014), and it snaps to the top corner, where the first
    // slot has all the weight.
    mouse::doubleClick (at (960, 150));
    EXPECT_THAT (point(), isAt (0.5, 0.0));
    ASSERT_TRUE (showsWeights ({ "100.0%", "0.0%", "0.0%", "0.0%" }));

    // Close enough to the point to count as a double click on it, which resets it to the centre.
    mouse::doubleClick (at (944, 138));
    EXPECT_THAT (point(), isAt (0.5, 0.5));

    // Away from the point and the corners: 54.5 pixels from the centre each way add 0.1 to both
    // values.
    mouse::doubleClick (at (1007, 470));
    EXPECT_THAT (point(), isAt (0.6, 0.6));

    const keyboard::ScopedKey held ("ctrl");
    // With ctrl held the press resets the point, and the movement after it must not drag it away.
    mouse::drag (at (600, 200), { 40, 40 });
    EXPECT_THAT (point(), isAt (0.5, 0.5));
    EXPECT_EQ (undoAll(), 7);
}

TEST_F (MixerPad, ClosingTheEditorEndsADrag)
{
    mouse::moveTo (at (952, 415));
    mouse::press();
    // The point is still held, so closing has to end the gestures of both parameters, once each.
    closeEditor();
    mouse::release();
    EXPECT_EQ (gestures.ended, (std::map<int, int> { { xIndex, 1 }, { yIndex, 1 } }));
}

TEST_F (MixerPad, ItemsSwitchTheirSlotsAndLabelsMuteAndUnloadThem)
{
    loadFactoryCabinets();
    ASSERT_TRUE (showsWeights (std::vector<juce::String> (8, "12.5%")));
    // This drag serves the screenshot and is undone, so the weights below are again those of a
    // centred point.
    mouse::drag (at (952, 415), { 90, -60 });
    screenshot ("mixer-eight");
    processor.undo();

    // Five of the eight slots are switched off, which leaves 0, 3 and 5 with a third each.
    for (const int index : { 1, 2, 4, 6, 7 })
        mouse::click (at (417 + 134 * index + 70, 789));

    ASSERT_TRUE (showsWeights ({ "33.3%", "33.3%", "33.3%" }));

    // Hidden labels are counted too, so index 3 is still the label of slot 3.
    auto& label = *findAll<MixerVertexLabel> (*editor)[3];
    mouse::click (pointIn (label, 78, 40));
    EXPECT_TRUE (slot (3).isOn (SlotParam::mute));

    auto& menu = openMenu (pointIn (label, 150, 13));
    screenshot ("mixer-three");
    choose (menu, ItemRightMenu::unloadIr);
    EXPECT_FALSE (slot (3).hasIr());
    // With slot 3 empty, slots 0 and 5 share the weight.
    EXPECT_TRUE (showsWeights ({ "50.0%", "50.0%" }));
}
} // namespace test
