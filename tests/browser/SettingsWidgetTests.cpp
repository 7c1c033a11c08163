/*
 * Drives the editor rows of the settings page with simulated mouse and keyboard input and checks
 * both sides of each edit: the value held by the settings object and what the widget shows. The
 * fixture owns one settings object, one row and the window that hosts the row; a test shows a row,
 * operates it, then reads the settings back. Some tests go the other way and change the settings
 * directly, to see that the widget follows. Input that takes effect only after messages are
 * handled is awaited by pumping before anything is checked.
 */
#include "app/settings/SettingsImpl.h"
#include "browser/settings/widgets/ChoiceEditors.h"
#include "browser/settings/widgets/ColorEditors.h"
#include "browser/settings/widgets/NumberEditors.h"
#include "gui/windows/CallOutWindow.h"
#include "support/ComponentSearch.h"
#include "support/InputDriver.h"
#include "support/Screenshots.h"

#include <gmock/gmock.h>

using namespace unst;
using Keys = mvl::SettingsImpl;

namespace test
{
class SettingsWidgetTest : public testing::Test
{
protected:
    SettingsWidgetTest()
    {
        settings.ownerCallback = [this] { ++numSaves; };
    }

    // Arguments go between the fixed caption and 100 at the front and the reset mode at the end,
    // so Row needs a constructor in that order. The returned reference is valid only until row is
    // replaced or reset.
    template <typename Row, typename... Arguments>
    Row& show (Arguments&&... arguments)
    {
        row = std::make_unique<Row> ("caption", 100, std::forward<Arguments> (arguments)..., ResetMode::button);
        row->setSize (300, 20);
        window = std::make_unique<TestWindow> (*row);
        return static_cast<Row&> (*row);
    }

    // Types text into the editor that a preceding click has opened. Selecting all first makes the
    // text replace the old value, and waiting for the editor to vanish lets the caller read the
    // result. A failed assertion here leaves this function only, not the calling test.
    void enter (const juce::String& text) const
    {
        const auto isEditing = [this] { return !findAll<juce::TextEditor> (*row).empty(); };

        ASSERT_TRUE (pumpUntil (isEditing));
        keyboard::press ("ctrl+a");
        keyboard::type (text);
        keyboard::press ("Return");
        ASSERT_TRUE (pumpUntil ([&] { return !isEditing(); }));
    }

    // Members are destroyed from the bottom up: the window first, as it was built on the row, then
    // the row, which was given the settings by its test.
    mvl::SettingsImpl settings;
    int numSaves = 0;
    std::unique_ptr<WidgetBase> row;
    std::unique_ptr<TestWindow> window;
};

TEST (SettingsLevels, TheNearestIsShownAndATieGoesToTheLater)
{
    const std::vector<float> rising { 0.5f, 1.0f, 2.0f }, falling { 2.0f, 1.0f, 0.5f };

    // 0.74 is 0.24 from 0.5 but 0.26 from 1.0, so index 0 wins. 0.75 is 0.25 from both, and the
    // tie goes to index 1.
    EXPECT_EQ (nearestLevel (rising, 0.74f), 0);
    EXPECT_EQ (nearestLevel (rising, 0.75f), 1);
    // NaN has no distance to compare, yet an index must come back: the last one.
    EXPECT_EQ (nearestLevel (rising, std::nanf ("")), 2);
    EXPECT_EQ (nearestLevel (falling, 1.51f), 0);
    // 1.5 lies 0.5 from both 2.0 and 1.0. The later index wins here too, although it now holds the
    // smaller level, so position decides a tie and not size.
    EXPECT_EQ (nearestLevel (falling, 1.5f), 1);

    // A single level, repeated levels and a list that changes direction are neither rising nor
    // falling, so they yield no index, even when the value is in the list.
    for (const auto& unordered : { std::vector<float> { 1 }, { 1, 1 }, { 1, 3, 2 } })
        EXPECT_EQ (nearestLevel (unordered, 1.0f), std::nullopt);
}

TEST_F (SettingsWidgetTest, ShowingALevelDoesNotStoreItButChoosingDoes)
{
    auto& box = find<agui::ComboBox> (show<ValueLevelEditor> (
        std::vector { -120.0f, -90.0f }, juce::StringArray { "-120 dB", "-90 dB" }, settings, Keys::levelmeterMinDb));

    // The box starts 5 pixels after the 100 passed by show() and ends at 280, which leaves the
    // last 20 pixels of the row free.
    EXPECT_EQ (box.getBounds(), juce::Rectangle (105, 0, 175, 20));
    EXPECT_EQ (box.getSelectedId(), 1);
    // The stored -70 is not in the list. It is 20 from -90 and 50 from -120, so the second item is
    // shown while the setting keeps its own value.
    EXPECT_EQ (settings.getFloat (Keys::levelmeterMinDb), -70.0f);

    mouse::click (box);
    awaitModal<agui::PopUpMenu>();
    mouse::click (*box.findItem (0));
    EXPECT_TRUE (pumpUntil ([&] { return settings.getFloat (Keys::levelmeterMinDb) == -120.0f; }));
}

TEST_F (SettingsWidgetTest, AValueThatIsNoItemShowsAsNothing)
{
    auto& box = find<agui::ComboBox> (show<ModKeyEditor> (settings, Keys::fineTuningControlType));
    settings.changeInt (Keys::fineTuningControlType, 3, true);
    // Lets queued messages run first, so that a late update of the box, or a late write back to
    // the setting, would show up in the checks below.
    pumpMessages();

    EXPECT_EQ (box.getSelectedId(), agui::ComboBox::noSelection);
    EXPECT_EQ (settings.getInt (Keys::fineTuningControlType), 3);
}

TEST_F (SettingsWidgetTest, ASwitchStoresItsState)
{
    const auto before = settings.getBool (Keys::exportSaveState);
    mouse::click (find<agui::SwitchButton> (show<BoolSwitch> (settings, Keys::exportSaveState)));
    EXPECT_NE (settings.getBool (Keys::exportSaveState), before);
}

TEST_F (SettingsWidgetTest, ANumberIsTypedWithACommaOrAPoint)
{
    auto& label = show<ValueEditor> (settings, Keys::irStrokeWidth).getLabel();
    mouse::click (label);
    enter ("0,1");

    EXPECT_EQ (settings.getFloat (Keys::irStrokeWidth), 0.1f);
    EXPECT_EQ (label.getText(), "0.1");
}

TEST_F (SettingsWidgetTest, ARatioIsTypedInPercentOrDragged)
{
    auto& field = find<agui::DragEditNumericalLabel> (show<RatioEditor> (settings, Keys::irFillAlpha));

    // Typed text counts as percent and is limited to the whole: 150 becomes 1.0, and 25 becomes
    // 0.25. The second round leaves 0.25 as the start of the drag below.
    for (const auto& [typed, stored, shown] : { std::tuple ("150", 1.0f, "100.00%"), { "25", 0.25f, "25.00%" } })
    {
        // Keeps this double click apart from the clicks of the round before, which could otherwise
        // be counted as one series.
        pumpFor (std::chrono::milliseconds (500));
        mouse::doubleClick (centreOf (field));
        enter (typed);
        EXPECT_EQ (settings.getFloat (Keys::irFillAlpha), stored);
        EXPECT_EQ (field.textParts[0].image.getText(), shown);
    }

    const auto screenHeight = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea.getHeight();
    mouse::drag (pointIn (field, 20, 10), { 0, -200 });
    // Dragging upwards adds 1.4 per screen height: on a screen 1000 pixels high, 200 pixels give
    // 0.28 and so 0.53. The product is formed first, as a double, so dividing by the integer
    // height does not truncate.
    EXPECT_NEAR (settings.getFloat (Keys::irFillAlpha), 0.25 + 1.4 * 200 / screenHeight, 0.02);
}

TEST_F (SettingsWidgetTest, AStrokeLimitsItsWidthAndResetsBothKeysWithOneSave)
{
    show<StrokeStyleEditor> (true, settings, Keys::cab0IrStrokeColour, Keys::irStrokeWidth);
    auto& reset = find<ResetButton> (*row);
    EXPECT_FALSE (reset.isVisible());

    // The width is held between 0 and 10, so 12 is stored as 10 and -1 as 0.
    for (const auto& [typed, stored] : { std::pair ("12", 10.0f), { "-1", 0.0f } })
    {
        mouse::click (find<NumberField> (*row));
        enter (typed);
        EXPECT_EQ (settings.getFloat (Keys::irStrokeWidth), stored);
    }

    settings.changeColour (Keys::cab0IrStrokeColour, 0xff123456, true);
    EXPECT_EQ (snapshot (find<ColorBox> (*row)).getPixelAt (10, 10), juce::Colour (0xff123456));

    // Leaves out the saves made before the click. The reset touches two keys but may call the
    // owner only once.
    numSaves = 0;
    mouse::click (reset);
    EXPECT_TRUE (settings.isDefault (Keys::irStrokeWidth) && settings.isDefault (Keys::cab0IrStrokeColour));
    EXPECT_EQ (numSaves, 1);
    EXPECT_FALSE (reset.isVisible());
}

TEST_F (SettingsWidgetTest, ASelectorEditsItsOwnKeyFollowsItAndClosesWithItsRow)
{
    show<MultiColorEditor> (true, settings, std::vector<int> { 16, 17, 18 }, 1);
    auto& second = *findAll<ColorBox> (*row).at (1);
    EXPECT_EQ (second.getBounds(), juce::Rectangle (58, 0, 57, 20));

    mouse::click (second);
    auto& selector = find<juce::ColourSelector> (awaitModal<agui::CallOutWindow>());
    mouse::click (pointIn (selector, 100, 150));
    // The selector reports its changes through messages, so the key changes some time after the
    // click.
    ASSERT_TRUE (pumpUntil ([&] { return !settings.isDefault (17); }));
    EXPECT_EQ (settings.getColour (17), selector.getCurrentColour().getARGB());
    EXPECT_TRUE (settings.isDefault (16) && settings.isDefault (18));

    // Now the other direction: a change made in the settings must reach the selector while it is
    // open, with its alpha of 0x80, and without any messages being pumped.
    settings.changeColour (17, 0x80123456, true);
    EXPECT_EQ (selector.getCurrentColour(), juce::Colour (0x80123456));

    // Removes the row while its call-out is still open; the call-out must then close by itself.
    row.reset();
    EXPECT_TRUE (awaitNoModal());
}
} // namespace test
