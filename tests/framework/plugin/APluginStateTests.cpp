/*
 * Checks how the plug-in saves, loads, swaps and undoes its state, which consists of two slots, A
 * and B, with the parameters and an extra text in each. The host's chunk carries both slots, a
 * preset file just the active one, and an undo step both again. Most tests change one parameter by
 * a known number, move between slots or steps, and read back the active letter with that number.
 * The last tests run host calls on a second thread against the edit lock.
 */
#include "framework/StateRecords.h"
#include "framework/TestPlugin.h"
#include "support/MessagePump.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>

#include <future>
#include <thread>

namespace
{
using namespace dsp1d;
using test::TestPlugin;
using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

/** Which slot is active, and a parameter's value in it. */
std::pair<char, double> slotOf (const TestPlugin& plugin)
{
    return { plugin.isStateA() ? 'A' : 'B', plugin.hidden->getNormalised() };
}

// One edit is one undo step. The step records the whole state, so a test that wants its extra text
// in the step has to set that before calling this.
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
    // Makes the untouched plug-in the first entry of the history, so that the first edit has
    // something to go back to.
    APluginState() { plugin.resetHistory (true); }

    TestPlugin plugin;
    test::TemporaryFolder folder;
    // Must stay below folder, because members are initialised in the order of their declaration
    // and this one uses it.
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
    // Gives the receiving plug-in a value and an undo step of its own, both of which the load has
    // to replace.
    edit (restored, 0.9);
    loadAsHost (restored, image);
    EXPECT_EQ (slotOf (restored), std::pair ('B', 0.2));
    EXPECT_EQ (restored.extra, "in B");
    EXPECT_FALSE (restored.canUndo() || restored.canRedo());

    restored.swapAB();
    EXPECT_EQ (slotOf (restored), std::pair ('A', 0.1));
    EXPECT_EQ (restored.extra, "");
}

TEST_F (APluginState, ChunksThatDoNotParseChangeNothing)
{
    edit (plugin, 0.1);
    plugin.extra = "kept";
    DumpObj state;
    state.setDouble ("Hidden", 0.3);
    auto image = state.toBinary();
    // Flips one bit in the last byte of an otherwise valid image, which is enough to have the
    // whole of it refused.
    image.data()[image.size() - 1] ^= 1;

    plugin.setStateInformation ("LQVS junk", 9);
    plugin.setStateInformation (nullptr, 0);
    plugin.setStateInformation (image.data(), image.size());
    EXPECT_EQ (slotOf (plugin), std::pair ('A', 0.1));
    EXPECT_EQ (plugin.extra, "kept");
    // A refused chunk must leave the history alone too, whereas a chunk that loads starts it
    // afresh.
    EXPECT_TRUE (plugin.canUndo());
}

TEST_F (APluginState, EachPartOfAChunkThatDoesNotReadTakesItsDefault)
{
    using Part = StateLoad::Part;
    // Builds the expected list of losses. Only the extra carries a name here; a lost parameter is
    // reported under its own key, so that row writes its loss out by hand.
    const auto lossesOf = [] (std::initializer_list<Part> parts)
    {
        std::vector<StateLoad::Loss> losses;
        for (const auto part : parts)
            losses.push_back ({ part, part == Part::extra ? "extra" : "" });
        return losses;
    };

    struct Case
    {
        const char* name;
        std::function<void (DumpObj&)> damage;
        // The first pair is read straight after the load, the second after a swap. An unreadable
        // letter means A, so the live 0.3 turns up in A and the 0.7 in B.
        std::pair<char, double> slot, otherSlot;
        std::vector<StateLoad::Loss> losses;
    };

    // The state holds B at 0.3 with the extra "live", and A at 0.7 with the extra "other".
    const std::vector<Case> cases {
        { "nothing", [] (DumpObj&) {}, { 'B', 0.3 }, { 'A', 0.7 }, {} },
        { "no letter",
          [] (DumpObj& s) { s = test::without (s, "ABIsA"); },
          { 'A', 0.3 },
          { 'B', 0.7 },
          lossesOf ({ Part::activeSlot }) },
        { "a letter of another type",
          [] (DumpObj& s) { s.setDouble ("ABIsA", 0.0); },
          { 'A', 0.3 },
          { 'B', 0.7 },
          lossesOf ({ Part::activeSlot }) },
        { "the other slot's extra refused",
          [] (DumpObj& s)
          {
              // One bad part costs the other slot everything, its 0.7 included. It then starts as
              // a copy of the live slot, which is why the expected value is 0.3 and not 0.
              auto other = s.getObject ("BackState");
              other.setString ("extra", "refused");
              s.setDumpObj ("BackState", other);
          },
          { 'B', 0.3 },
          { 'A', 0.3 },
          lossesOf ({ Part::otherSlot }) },
        { "the other slot's letter two bytes long",
          [] (DumpObj& s)
          {
              // Goes through the raw records to give the bool a second byte. The length is passed
              // along because a plain C string would end at the first zero.
              auto records = test::recordsOf (s.getObject ("BackState"));
              for (auto& record : records)
                  if (record.key == "ABIsA")
                      record.bytes = test::recordOf ("bool", miniwl::ByteArray ("\0\0", 2));
              s.setDumpObj ("BackState", test::objectOf (records));
          },
          { 'B', 0.3 },
          { 'A', 0.3 },
          lossesOf ({ Part::otherSlot }) },
        { "the other slot not a container",
          [] (DumpObj& s) { s.setString ("BackState", "A"); },
          { 'B', 0.3 },
          { 'A', 0.3 },
          lossesOf ({ Part::otherSlot }) },
        { "the extra refused",
          [] (DumpObj& s) { s.setString ("extra", "refused"); },
          { 'B', 0.3 },
          { 'A', 0.7 },
          lossesOf ({ Part::extra }) },
        { "a value of another type",
          [] (DumpObj& s) { s.setString ("Hidden", "0.3"); },
          { 'B', 0.0 },
          { 'A', 0.7 },
          { { Part::parameter, "Hidden" } } },
        // A state of another build may lack a parameter: it takes its default too, but is not named.
        { "no value", [] (DumpObj& s) { s = test::without (s, "Hidden"); }, { 'B', 0.0 }, { 'A', 0.7 }, {} },
    };

    TestPlugin source;
    source.resetHistory (true);
    // Set before the edit so that the step holds both. Slot A keeps this text and 0.7 when the
    // swap makes B the live one.
    source.extra = "other";
    edit (source, 0.7);
    source.swapAB();
    source.extra = "live";
    edit (source, 0.3);
    DumpObj good;
    source.getState (good, true);

    for (const auto& [name, damage, slot, otherSlot, losses] : cases)
    {
        // Each row damages its own copy, so the damage does not add up from row to row.
        auto state = good;
        damage (state);

        TestPlugin loaded;
        loaded.resetHistory (true);
        // Neither this text nor 0.9 occurs in the state or among the defaults, so anything left
        // over from before the load would be noticed.
        loaded.extra = "before";
        edit (loaded, 0.9);
        loadAsHost (loaded, state.toMemoryBlock());
        EXPECT_EQ (slotOf (loaded), slot) << name;
        // Losing the live extra is the one case that changes this text. Where the other slot's
        // extra is refused, the live one still loads.
        EXPECT_EQ (loaded.extra, juce::String (losses == lossesOf ({ Part::extra }) ? "" : "live")) << name;
        EXPECT_EQ (loaded.lastLosses, losses) << name;
        EXPECT_FALSE (loaded.canUndo()) << name;

        loaded.swapAB();
        EXPECT_EQ (slotOf (loaded), otherSlot) << name;
    }
}

TEST_F (APluginState, AutomationSurvivesSwappingThereAndBack)
{
    // No messages are pumped before the swap, so the slot must store the host's value even though
    // listeners have not been told of it yet.
    plugin.getParameters()[0]->setValue (0.25f);
    plugin.swapAB();
    EXPECT_EQ (plugin.gain->getNormalised(), 0.5);
    plugin.swapAB();
    EXPECT_EQ (plugin.gain->getNormalised(), 0.25);
}

TEST_F (APluginState, UndoAndRedoRestoreBothSlots)
{
    edit (plugin, 0.1);
    // Adds no undo step of its own. The copy becomes part of the step that the next edit pushes.
    plugin.copyToOtherSlot();
    edit (plugin, 0.2);
    plugin.swapAB();
    EXPECT_EQ (slotOf (plugin), std::pair ('B', 0.1));

    EXPECT_TRUE (plugin.undo());
    EXPECT_EQ (slotOf (plugin), std::pair ('A', 0.2));
    EXPECT_TRUE (plugin.redo());
    EXPECT_EQ (slotOf (plugin), std::pair ('B', 0.1));
    EXPECT_FALSE (plugin.redo());

    // The first undo takes back the swap and the second the edit to 0.2, together with the copy
    // made before it.
    plugin.undo();
    plugin.undo();
    // Changed without a push, so it is in no step. Restoring the current snapshot drops the 0.8
    // and returns to 0.1 without moving through the history.
    plugin.hidden->setNormalised (0.8);
    plugin.restoreCurrentSnapshot();
    EXPECT_EQ (slotOf (plugin), std::pair ('A', 0.1));

    // The copy to the other slot has been undone too, and a new step ends what could be redone.
    plugin.swapAB();
    EXPECT_EQ (slotOf (plugin), std::pair ('B', 0.0));
    EXPECT_FALSE (plugin.canRedo());
}

TEST_F (APluginState, AStepThatNoLongerReadsAppliesWhatDoes)
{
    plugin.extra = "first";
    edit (plugin, 0.1);
    plugin.extra = "second";
    edit (plugin, 0.2);

    // Makes the plug-in refuse a text that it has already stored in a step. The undo still
    // succeeds and brings back 0.1, while the extra takes its default.
    plugin.refusedExtra = "first";
    ASSERT_TRUE (plugin.undo());
    EXPECT_EQ (slotOf (plugin), std::pair ('A', 0.1));
    EXPECT_EQ (plugin.extra, "");

    plugin.refusedExtra = {};
    // The refusal on the way back has not damaged the step ahead, which returns complete.
    ASSERT_TRUE (plugin.redo());
    EXPECT_EQ (slotOf (plugin), std::pair ('A', 0.2));
    EXPECT_EQ (plugin.extra, "second");
}

TEST_F (APluginState, PresetsLeaveTheActiveSlotActive)
{
    edit (plugin, 0.4);
    ASSERT_TRUE (plugin.savePresetFile (preset));
    EXPECT_FALSE (DumpObj (preset).containsKey ("BackState"));
    plugin.swapAB();

    // With true the load is an undo step. The preset was saved from A but goes into B, the slot
    // that is active now.
    ASSERT_TRUE (plugin.loadPresetFile (preset, true));
    EXPECT_EQ (slotOf (plugin), std::pair ('B', 0.4));
    plugin.undo();
    EXPECT_EQ (slotOf (plugin), std::pair ('B', 0.0));

    // Puts 0.0 into A, which held 0.4 until here. The 0.4 found there at the end can then come
    // only from the load with false, which fills both slots and clears the history.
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
        // Too small for the preset, so writing breaks off as on a full disk. The block ends the
        // limit before the file is read again.
        const test::ScopedFileSizeLimit fullDisk (40);
        EXPECT_FALSE (plugin.savePresetFile (preset));
    }

    // The value from the first save. The failed one would have written 0.4.
    EXPECT_EQ (DumpObj (preset).get<double> ("Hidden"), 0.0);
}

TEST_F (APluginState, HistoryAndComparisonWorkAfterTheFirstPresetFailedToLoad)
{
    TestPlugin fresh;
    // The file was never written in this test, so the load fails. fresh also had no resetHistory,
    // unlike the fixture's plug-in, and must still have a starting point for undo.
    EXPECT_FALSE (fresh.loadPresetFile (preset, false));
    fresh.swapAB();
    edit (fresh, 0.5);

    // One undo for the edit and one for the swap lead back to the start in A, and there is nothing
    // before that.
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
            // Hands the list over and empties it, so each check sees just the events since the
            // previous one. Pumping comes first because the events arrive through the message
            // loop.
            return std::exchange (heard, {});
        }

        std::vector<std::string> heard;
    } recorder (plugin);

    plugin.swapAB();
    edit (plugin, 0.1);
    // The swap and the edit both change the history, but before the messages run they merge into
    // one call.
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
    // Clears whatever connecting may have set, so that the refresh checked below can be due only
    // to adding the control to the editor.
    control.refreshed = false;
    editor.addChildComponent (control);
    EXPECT_TRUE (control.refreshed);

    // Without the property there is no index, and -1 says so.
    EXPECT_EQ (editor.getControlParameterIndex (control), -1);
    control.getProperties().set ("param_index", 1);
    EXPECT_EQ (editor.getControlParameterIndex (control), 1);
}

TEST (UndoHistory, SharesWhatIsUnchangedAndDropsTheOldestBeyondItsBudget)
{
    // Room for four different texts of 100,000 characters but not for five. The ten steps that
    // follow fit all the same, as they differ only in their last digit and share the rest.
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
    // Six steps back from the newest, number 9, is number 3.
    EXPECT_TRUE (history.peek (-6).state.get<juce::String> ("response").endsWith ("aaa3"));

    for (const auto* filler : { "b", "c", "d", "e", "f" })
        push (filler);

    // Five new texts push out the ten old steps and then "b", which leaves c, d, e and f.
    EXPECT_EQ (history.size(), 4);
    EXPECT_EQ (history.peek (-3).state.get<juce::String> ("response")[0], 'c');

    // 13 characters times 100,000 exceed the budget by themselves, yet the step before must remain
    // so that undo stays possible.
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
                // Both parameters are switched together under the edit lock, so a state with one
                // on and the other off would have been taken in the middle of an edit.
                EXPECT_EQ (state.get<double> ("Hidden") > 0.0, state.get<double> ("Mode") > 0.0);
                loadAsHost (plugin, image);
            }

            done = true;
        });

    for (bool on = true; !done; on = !on)
    {
        // A new listener in each round, so that connecting and disconnecting also run against the
        // loads on the other thread.
        AParam::Listener listener;
        listener.listenTo (plugin.mode);
        plugin.swapAB();
        listener.stopListeningAll();

        // Covers both calls. With a lock for each one, the host could read the state between them.
        const std::scoped_lock lock (plugin.getEditLock());
        plugin.mode->setBool (on);
        plugin.hidden->setBool (on);
    }
}
// A module that sets up its sound from a parameter keeps what its listener last heard. A state loaded on a host thread
// must find it told of the host's latest value, also while the message thread is about to tell it and waits for the
// load; and it hears of that value once.
TEST (APluginStateThreads, AStateLoadTellsTheListenersOfTheHostsLastValueWhileTheMessageThreadWaitsToTellThem)
{
    TestPlugin plugin;
    juce::MemoryBlock image;
    plugin.getStateInformation (image);

    struct Follower : AParam::Listener
    {
        void parameterChanged (AParam* param) override { heard.push_back (param->getNormalised()); }
        std::vector<double> heard;
    } follower;
    follower.listenTo (plugin.mode);

    auto& host = *plugin.getParameters()[1];
    // The opposite end of the range, so that the host's call is a real change, and a value a
    // choice can hold exactly.
    const auto stored = (double) host.getValue(), moved = stored < 0.5 ? 1.0 : 0.0;
    host.setValue ((float) moved);
    ASSERT_TRUE (test::pumpUntil ([&] { return !follower.heard.empty(); }));
    // Back to the number in the image but not delivered yet. The load finds nothing to change, so
    // the listener hears of this value only if the load also passes on what is still waiting.
    host.setValue ((float) stored);

    std::promise<void> locked;
    std::vector<double> heardWhenLoaded;
    std::atomic<bool> loaded { false };
    const std::jthread loader (
        [&]
        {
            const std::scoped_lock edit (plugin.getEditLock());
            locked.set_value();

            // Time for the message thread to reach the lock. The test also holds if it does not.
            juce::Thread::sleep (100);
            loadAsHost (plugin, image);
            // Copied while the lock is still held and the message thread cannot deliver, so it
            // shows what the load alone has told the listener.
            heardWhenLoaded = follower.heard;
            loaded = true;
        });

    // Pumping before the loader holds the lock could deliver the waiting value early, and the load
    // would have nothing left to tell.
    locked.get_future().wait();
    ASSERT_TRUE (test::pumpUntil ([&] { return loaded.load(); }));
    // Leaves time for a repeated delivery, which would show as a third entry.
    test::pumpFor (30ms);
    EXPECT_THAT (heardWhenLoaded, ElementsAre (moved, stored));
    EXPECT_THAT (follower.heard, ElementsAre (moved, stored));
}
} // namespace
