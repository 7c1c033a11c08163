#include "framework/TestPlugin.h"
#include "support/MessagePump.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>

#include <thread>

namespace
{
using namespace dsp1d;
using test::TestPlugin;
using testing::UnorderedElementsAre;

/** Which slot is active, and a parameter's value in it. */
std::pair<char, double> slotOf (const TestPlugin& plugin)
{
    return { plugin.isStateA() ? 'A' : 'B', plugin.hidden->getNormalised() };
}

void edit (TestPlugin& plugin, double value)
{
    plugin.hidden->setNormalised (value);
    plugin.pushHistory();
}

void loadAsHost (TestPlugin& plugin, const juce::MemoryBlock& image)
{
    plugin.setStateInformation (image.getData(), static_cast<int> (image.getSize()));
}

struct APluginState : testing::Test
{
    APluginState() { plugin.resetHistory (true); }

    TestPlugin plugin;
    test::TemporaryFolder folder;
    const juce::File preset = folder.file ("presets/lead.mvl");
};

TEST_F (APluginState, TheHostChunkRestoresBothSlotsAndStartsTheHistoryAnew)
{
    edit (plugin, 0.1);
    plugin.swapAB();
    plugin.extra = "in B";
    edit (plugin, 0.2);
    juce::MemoryBlock image;
    plugin.getStateInformation (image);

    TestPlugin restored;
    edit (restored, 0.9);
    loadAsHost (restored, image);
    EXPECT_EQ (slotOf (restored), std::pair ('B', 0.2));
    EXPECT_EQ (restored.extra, "in B");
    EXPECT_FALSE (restored.canUndo() || restored.canRedo());

    restored.swapAB();
    EXPECT_EQ (slotOf (restored), std::pair ('A', 0.1));
    EXPECT_EQ (restored.extra, "");
}

TEST_F (APluginState, IncompleteHostChunksChangeNothing)
{
    edit (plugin, 0.1);
    plugin.extra = "kept";
    plugin.setStateInformation ("LQVS junk", 9);
    plugin.setStateInformation (nullptr, 0);
    EXPECT_EQ (slotOf (plugin), std::pair ('A', 0.1));

    DumpObj state;
    state.setDouble ("Hidden", 0.3);
    state.setString ("extra", {});
    loadAsHost (plugin, state.toMemoryBlock());
    EXPECT_EQ (slotOf (plugin), std::pair ('A', 0.1));
    EXPECT_EQ (plugin.extra, "kept");
    EXPECT_TRUE (plugin.canUndo());

    state.setBool ("ABIsA", false);
    loadAsHost (plugin, state.toMemoryBlock());
    EXPECT_EQ (slotOf (plugin), std::pair ('B', 0.3));
    EXPECT_FALSE (plugin.canUndo());
    plugin.swapAB();
    EXPECT_EQ (slotOf (plugin), std::pair ('A', 0.3));
}

TEST_F (APluginState, AChunkWhoseOtherSlotIsDamagedChangesNothing)
{
    edit (plugin, 0.1);
    DumpObj state, damaged;
    plugin.getState (state, false);
    state.setDouble ("Hidden", 0.4);
    damaged.setBool ("ABIsA", false);
    damaged.setDouble ("Hidden", 0.7);
    state.setDumpObj ("BackState", damaged);
    loadAsHost (plugin, state.toMemoryBlock());
    EXPECT_EQ (slotOf (plugin), std::pair ('A', 0.1));

    // The other slot is still the one from before.
    plugin.swapAB();
    EXPECT_EQ (slotOf (plugin), std::pair ('B', 0.0));
}

TEST_F (APluginState, AutomationSurvivesSwappingThereAndBack)
{
    plugin.getParameters()[0]->setValue (0.25f);
    plugin.swapAB();
    EXPECT_EQ (plugin.gain->getNormalised(), 0.5);
    plugin.swapAB();
    EXPECT_EQ (plugin.gain->getNormalised(), 0.25);
}

TEST_F (APluginState, UndoAndRedoRestoreBothSlots)
{
    edit (plugin, 0.1);
    plugin.copyToOtherSlot();
    edit (plugin, 0.2);
    plugin.swapAB();
    EXPECT_EQ (slotOf (plugin), std::pair ('B', 0.1));

    EXPECT_TRUE (plugin.undo());
    EXPECT_EQ (slotOf (plugin), std::pair ('A', 0.2));
    EXPECT_TRUE (plugin.redo());
    EXPECT_EQ (slotOf (plugin), std::pair ('B', 0.1));
    EXPECT_FALSE (plugin.redo());

    plugin.undo();
    plugin.undo();
    plugin.hidden->setNormalised (0.8);
    plugin.restoreCurrentSnapshot();
    EXPECT_EQ (slotOf (plugin), std::pair ('A', 0.1));

    // The copy to the other slot has been undone too, and a new step ends what could be redone.
    plugin.swapAB();
    EXPECT_EQ (slotOf (plugin), std::pair ('B', 0.0));
    EXPECT_FALSE (plugin.canRedo());
}

TEST_F (APluginState, AStepThatFailsToReadLeavesTheHistoryWhereItWas)
{
    plugin.extra = "first";
    edit (plugin, 0.1);
    plugin.extra = "second";
    edit (plugin, 0.2);
    plugin.extra = "third";
    edit (plugin, 0.3);
    ASSERT_TRUE (plugin.undo());

    for (const auto* refused : { "first", "third" })
    {
        plugin.refusedExtra = refused;
        EXPECT_ANY_THROW (refused == juce::String ("first") ? plugin.undo() : plugin.redo()) << refused;
        EXPECT_EQ (slotOf (plugin), std::pair ('A', 0.2)) << refused;
        EXPECT_EQ (plugin.extra, "second") << refused;
        EXPECT_TRUE (plugin.canUndo() && plugin.canRedo()) << refused;
    }

    plugin.refusedExtra = {};
    ASSERT_TRUE (plugin.redo());
    EXPECT_EQ (slotOf (plugin), std::pair ('A', 0.3));
}

TEST_F (APluginState, PresetsLeaveTheActiveSlotActive)
{
    edit (plugin, 0.4);
    ASSERT_TRUE (plugin.savePresetFile (preset));
    EXPECT_FALSE (DumpObj (preset).containsKey ("BackState"));
    plugin.swapAB();

    ASSERT_TRUE (plugin.loadPresetFile (preset, true));
    EXPECT_EQ (slotOf (plugin), std::pair ('B', 0.4));
    plugin.undo();
    EXPECT_EQ (slotOf (plugin), std::pair ('B', 0.0));

    plugin.copyToOtherSlot();
    ASSERT_TRUE (plugin.loadPresetFile (preset, false));
    EXPECT_EQ (slotOf (plugin), std::pair ('B', 0.4));
    EXPECT_FALSE (plugin.canUndo());
    plugin.swapAB();
    EXPECT_EQ (slotOf (plugin), std::pair ('A', 0.4));
}

TEST_F (APluginState, AFailedSaveKeepsTheOldPreset)
{
    ASSERT_TRUE (plugin.savePresetFile (preset));
    edit (plugin, 0.4);

    {
        const test::ScopedFileSizeLimit fullDisk (40);
        EXPECT_FALSE (plugin.savePresetFile (preset));
    }

    EXPECT_EQ (DumpObj (preset).get<double> ("Hidden"), 0.0);
}

TEST_F (APluginState, HistoryAndComparisonWorkAfterTheFirstPresetFailedToLoad)
{
    TestPlugin fresh;
    EXPECT_FALSE (fresh.loadPresetFile (preset, false));
    fresh.swapAB();
    edit (fresh, 0.5);

    EXPECT_TRUE (fresh.undo() && fresh.undo());
    EXPECT_EQ (slotOf (fresh), std::pair ('A', 0.0));
    EXPECT_FALSE (fresh.undo());
}

TEST_F (APluginState, ListenersHearOfEachKindOfEvent)
{
    struct Recorder : TestPlugin::APluginChangeListener
    {
        using APluginChangeListener::APluginChangeListener;
        void historyChanged() override { heard.push_back ("history"); }
        void abChanged() override { heard.push_back ("ab"); }
        void undone() override { heard.push_back ("undone"); }
        void redone() override { heard.push_back ("redone"); }

        std::vector<std::string> take()
        {
            test::pumpMessages();
            return std::exchange (heard, {});
        }

        std::vector<std::string> heard;
    } recorder (plugin);

    plugin.swapAB();
    edit (plugin, 0.1);
    EXPECT_THAT (recorder.take(), UnorderedElementsAre ("ab", "history"));
    plugin.undo();
    EXPECT_THAT (recorder.take(), UnorderedElementsAre ("history", "undone"));
    plugin.redo();
    EXPECT_THAT (recorder.take(), UnorderedElementsAre ("history", "redone"));
}

TEST_F (APluginState, TheEditorRefreshesNewControlsAndNamesTheirParameters)
{
    struct Control : juce::Component, AParam::Listener
    {
        Control() : Listener (editorControlKey) {}
        void parameterChanged (AParam*) override { refreshed = true; }
        bool refreshed = false;
    } control;

    control.listenTo (plugin.mode);
    TestPlugin::UI editor (plugin);
    control.refreshed = false;
    editor.addChildComponent (control);
    EXPECT_TRUE (control.refreshed);

    EXPECT_EQ (editor.getControlParameterIndex (control), -1);
    control.getProperties().set ("param_index", 1);
    EXPECT_EQ (editor.getControlParameterIndex (control), 1);
}

TEST (UndoHistory, SharesWhatIsUnchangedAndDropsTheOldestBeyondItsBudget)
{
    UndoHistory history (450'000);

    const auto push = [&] (const char* filler, int knob = 0)
    {
        DumpObj state;
        state.setString ("response", juce::String::repeatedString (filler, 100'000) + juce::String (knob));
        history.push ({ state, {} });
    };

    for (int i = 0; i < 10; ++i)
        push ("a", i);

    EXPECT_EQ (history.size(), 10);
    EXPECT_TRUE (history.peek (-6).state.get<juce::String> ("response").endsWith ("aaa3"));

    for (const auto* filler : { "b", "c", "d", "e", "f" })
        push (filler);

    EXPECT_EQ (history.size(), 4);
    EXPECT_EQ (history.peek (-3).state.get<juce::String> ("response")[0], 'c');

    push ("far too large");
    EXPECT_TRUE (history.canMove (-1));
}

TEST (APluginStateThreads, HostStateCallsAreSerialisedAgainstEdits)
{
    TestPlugin plugin;
    std::atomic<bool> done { false };

    const std::jthread host (
        [&]
        {
            for (int i = 0; i < 200; ++i)
            {
                juce::MemoryBlock image;
                plugin.getStateInformation (image);
                const DumpObj state (image.getData(), static_cast<int> (image.getSize()));
                EXPECT_EQ (state.get<double> ("Hidden") > 0.0, state.get<double> ("Mode") > 0.0);
                loadAsHost (plugin, image);
            }

            done = true;
        });

    for (bool on = true; !done; on = !on)
    {
        AParam::Listener listener;
        listener.listenTo (plugin.mode);
        plugin.swapAB();
        listener.stopListeningAll();

        const std::scoped_lock lock (plugin.getEditLock());
        plugin.mode->setBool (on);
        plugin.hidden->setBool (on);
    }
}
} // namespace
