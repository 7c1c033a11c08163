/*
 * Exercises one slot's row in the list: knobs, buttons, steps through a folder, the warning about
 * a missing or changed file, drops, and the painted colours. Mouse input goes in at positions
 * relative to a row, and the effect is read from the slot's parameters, its file or the name in
 * the header. File checks and folder listings finish later than the action that started them, so
 * tests await them, and stalled readers or folders show that the message thread does not wait for
 * them. Undo counts confirm that an action made as many steps as it should, and that ignored ones
 * made none.
 */
#include "editor/SlotTest.h"
#include "editor/mixer/MixerItem.h"
#include "editor/mixer/MixerVertexLabel.h"
#include "editor/slots/ListPanelItem.h"
#include "editor/slots/ListPanelItemHead.h"
#include "editor/slots/MutationChoice.h"
#include "editor/slots/SlotClipboard.h"
#include "gui/windows/DialogWindow.h"
#include "skin/SlotColours.h"
#include "support/ScriptedChooser.h"
#include "support/StalledFolder.h"
#include "support/StallingReader.h"

namespace test
{
class SlotRow : public SlotTest
{
protected:
    ListPanelItemHead& header() const { return find<ListPanelItemHead> (*editor); }
    juce::Component& warning() const { return find (header(), "Missing IR File"); }
    juce::String shownName() const { return find<agui::FreeTypeLabel> (header()).getText(); }

    // Waits for the warning, since the check of the file reports its result later, then opens the
    // dialog from it and presses the named button.
    void answerWarning (const juce::String& button)
    {
        ASSERT_TRUE (pumpUntil ([&] { return warning().isVisible(); }));
        mouse::click (warning());
        auto& dialog = awaitModal<agui::DialogWindow>();
        screenshot ("slots-missing-file");
        mouse::click (find (dialog, button));
        ASSERT_TRUE (awaitNoModal());
    }

    /** A folder that has stopped answering, which serves a copy of the IR file `name`, or none where mounting is
        refused, and `refusal` then says why. */
    std::optional<StalledFolder> serveStalled (const juce::String& name, bool readsStall, bool listingStalls = false)
    {
        juce::MemoryBlock bytes;
        // The served bytes come from an ordinary test IR, so the folder differs from a local one
        // in how it answers and not in what it holds.
        EXPECT_TRUE (writeIr (name).loadFileAsData (bytes));

        try
        {
            // The folder is built inside the optional, so it need not be copied or moved there. A
            // refused mount throws and becomes an empty result, on which the tests skip.
            return std::optional<StalledFolder> (
                std::in_place, data.path(),
                std::vector<StalledFolder::File> {
                    { name.toStdString(), std::string (static_cast<const char*> (bytes.getData()), bytes.getSize()),
                      readsStall } },
                listingStalls);
        }
        catch (const std::system_error& refused)
        {
            refusal = refused.what();
            return std::nullopt;
        }
    }

    // Filled when serveStalled returns nothing, for the skip message.
    std::string refusal;
};

TEST_F (SlotRow, EachKnobEditsTheParameterOfItsCaptionInItsOwnSlot)
{
    using enum SlotParam;
    loadSlots (3);

    // The first number is the knob's x position within the row, and the second is the parameter
    // that must move.
    for (const auto& [x, type] : { std::pair (254, gain),
                                   { 309, pan },
                                   { 364, phaseTime },
                                   { 419, dryMix },
                                   { 475, mutations },
                                   { 553, smooth },
                                   { 605, mirtMix },
                                   { 677, position },
                                   { 728, distance },
                                   { 800, low },
                                   { 851, mid },
                                   { 902, high },
                                   { 974, highPass },
                                   { 1025, lowPass } })
    {
        const auto before = slot (2).param (type)->getNormalised();
        mouse::moveTo (inRow (2, x, 51));
        // Turns towards the middle of the range, so a parameter that rests at either end still has
        // room to move. One at 1.0, for instance, is turned down.
        mouse::wheel (before < 0.5 ? 1 : -1);
        EXPECT_NE (slot (2).param (type)->getNormalised(), before) << x;
    }

    // The gestures begun by the wheel end later, so the undo steps are counted once all of them
    // have closed.
    EXPECT_TRUE (pumpUntil ([&] { return gestures.ended == gestures.begun; }));
    // One step for each of the 14 knobs.
    EXPECT_EQ (undoAll(), 14);
}

TEST_F (SlotRow, ButtonsWorkOnlyWhileTheSlotIsOnAndTheBarSwitchesIt)
{
    // The slot is still off, so its mute button must not react.
    mouse::click (inRow (1, 242, 15));
    EXPECT_FALSE (slot (1).isOn (SlotParam::mute));

    // The order matters: the click on the bar at x = 100 switches the slot on, and the three
    // buttons after it work because of that.
    for (const auto& [x, type] : { std::pair (100, SlotParam::enabled),
                                   { 242, SlotParam::mute },
                                   { 264, SlotParam::solo },
                                   { 363, SlotParam::phaseInvert } })
    {
        mouse::click (inRow (1, x, 12));
        EXPECT_TRUE (slot (1).isOn (type)) << x;
    }

    mouse::click (inRow (1, 11, 9));
    EXPECT_FALSE (slot (1).isOn (SlotParam::enabled));
    // Four clicks switched something on and one switched the slot off. The first click, which was
    // ignored, adds no step.
    EXPECT_EQ (undoAll(), 5);
}

TEST_F (SlotRow, TheWheelStepsThroughTheMutationsAndStopsAtTheEnd)
{
    loadSlots (1);
    const auto mutations = slot (0).param (SlotParam::mutations);
    const auto last = mutations->getNumSteps() - 1;

    // Host automation puts the choice one before the end. With 11 entries, last is 10 and the
    // value is 9 / 10.
    automate (mutations->getHostIndex(), float (last - 1) / float (last));
    // The ids in the box are one higher than the index, so the id equals last when the index is
    // last - 1.
    ASSERT_TRUE (pumpUntil ([&] { return find<MutationChoice> (*editor).getSelectedId() == last; }));
    mouse::moveTo (inRow (0, 475, 15));

    // The first turn reaches the end and the second must stay there and not wrap round.
    for (int turn = 0; turn < 2; ++turn)
    {
        mouse::wheel (1);
        pumpFor (150ms);
        EXPECT_EQ (mutations->getIndex(), last);
    }

    mouse::click (inRow (0, 475, 15));
    auto& list = awaitModal<agui::PopUpMenu>();
    screenshot ("slots-mutations");
    choose (list, 2);
    EXPECT_EQ (mutations->getIndex(), 1);
    // The turn that moved the choice and the pick from the list make two steps. The automation and
    // the turn at the end add none.
    EXPECT_EQ (undoAll(), 2);
}

TEST_F (SlotRow, TheEdgesStepThroughTheFolderInNaturalOrderAndWrap)
{
    const auto first = writeIr ("IR 1.wav");
    loadInto (0, first);
    mouse::click (inRow (0, 205, 80));
    EXPECT_EQ (undoAll(), 1) << "a file alone in its folder has no neighbour";

    // Counting the steps undid the first load, so the file is loaded again.
    loadInto (0, first);
    writeIr ("IR 10.WAV");
    writeIr ("IR 2.wav");
    // Neither a text file nor a link that points nowhere may turn up among the neighbours.
    first.getSiblingFile ("IR 4.txt").create();
    std::filesystem::create_symlink ("nowhere", data.path ("IRs/IR 3.wav"));

    // The right edge steps forwards and the left edge backwards: IR 1, IR 2, IR 10, round to IR 1,
    // back round to IR 10, then IR 2. Sorting by plain characters would put IR 10 before IR 2.
    for (const auto& [x, y, name] : { std::tuple (205, 70, "IR 2"),
                                      { 202, 35, "IR 10" },
                                      { 205, 80, "IR 1" },
                                      { 16, 35, "IR 10" },
                                      { 8, 70, "IR 2" } })
    {
        mouse::moveTo (inRow (0, 100, 60));
        mouse::click (inRow (0, x, y));
        EXPECT_TRUE (pumpUntil ([&] { return shownName() == name; })) << name;
    }

    first.deleteFile();
    // From IR 2 the step back would lead to IR 1. That file has just been deleted, so IR 2 is now
    // the first and the step wraps to IR 10.
    mouse::click (inRow (0, 8, 50));
    EXPECT_TRUE (pumpUntil ([&] { return shownName() == "IR 10"; }));
}

TEST_F (SlotRow, OneChangedByteShowsTheWarningUntilTheFileIsReloaded)
{
    const ScriptedChooser chooser;
    loadSlots (1);
    EXPECT_FALSE (warning().isVisible());

    const auto file = slot (0).file();
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    // Inverting a byte keeps the file's size, so the change shows in the contents alone.
    bytes[1000] = char (~bytes[1000]);
    file.replaceWithData (bytes.getData(), bytes.getSize());

    chooser.willChoose (file);
    answerWarning ("Reload");
    EXPECT_TRUE (pumpUntil ([&] { return !warning().isVisible(); }));

    // The file on disk is the same as a moment ago, but the slot holds the older IR again.
    processor.undo();
    EXPECT_TRUE (pumpUntil ([&] { return warning().isVisible(); }));
}

TEST_F (SlotRow, TheIrOfAMissingFileCanBeSavedOrRemoved)
{
    const ScriptedChooser chooser;
    loadSlots (1);

    slot (0).file().deleteFile();
    chooser.willChoose (data.file ("Rescued.wav"));
    answerWarning ("Save");
    // Saving writes the IR to the chosen file and also ties the slot to it, which is why the new
    // name appears and the warning goes.
    ASSERT_TRUE (pumpUntil ([&] { return shownName() == "Rescued"; }));
    EXPECT_FALSE (warning().isVisible());

    // This deletes the rescued file, since the slot now refers to that one.
    slot (0).file().deleteFile();
    answerWarning ("Remove");
    EXPECT_FALSE (slot (0).hasIr());
    EXPECT_FALSE (warning().isVisible());
}

TEST_F (SlotRow, ASourceFileInAFolderThatHasStoppedAnsweringIsCheckedWithoutHoldingUpTheEditor)
{
    // An IR whose file is there at its size, so that only reading all of it can tell whether it is the same.
    auto network = serveStalled ("Cab.wav", true);
    if (!network.has_value())
        GTEST_SKIP() << "This system does not let the test mount a file system: " << refusal;

    const auto file = juce::File (network->path().string()).getChildFile ("Cab.wav");

    dsp1d::ABuffer<float> samples (1, 64);
    samples[0][0] = 1.0f;
    dsp1d::DumpObj ir;
    ir.setString ("mFile", file.getFullPathName());
    ir.setFloatBuffer ("mRawData", samples);
    ir.setDouble ("mRawFs", 48000.0);
    ir.setByteArray ("mFileMD5", miniwl::ByteArray ("0123456789abcdef", 16));
    ir.set ("mFileSize", file.getSize());
    // The IR is restored from its own samples, so the slot is filled without waiting for the
    // folder.
    processor.getIrGroup().getLoader (0)->restoreIR (ir);
    // The checks below mean something only while the read of the source file really hangs.
    ASSERT_TRUE (pumpUntil ([&] { return network->stalledReads() == 1; }));

    EXPECT_TRUE (editorPaintsOn());
    // Until the check has an answer, the file is not reported as changed.
    EXPECT_FALSE (warning().isVisible());

    // A file that cannot be read counts as changed.
    network->letGo();
    EXPECT_TRUE (pumpUntil ([&] { return warning().isVisible(); }));
    EXPECT_EQ (network->overlongStalls(), 0);
}

TEST_F (SlotRow, StepsInAFolderThatHasStoppedAnsweringDoNotHoldUpTheEditor)
{
    auto network = serveStalled ("Cab 1.wav", false, true);
    if (!network.has_value())
        GTEST_SKIP() << "This system does not let the test mount a file system: " << refusal;

    // Reads work in this folder and just the listing stalls, so loading the file goes through.
    loadInto (0, juce::File (network->path().string()).getChildFile ("Cab 1.wav"));
    ASSERT_EQ (shownName(), "Cab 1");

    // One step forwards and one back, each of which needs the folder's listing.
    for (const auto& [x, y] : { std::pair (205, 70), { 8, 70 } })
    {
        mouse::moveTo (inRow (0, 100, 60));
        mouse::click (inRow (0, x, y));
    }

    ASSERT_TRUE (pumpUntil ([&] { return network->stalledReads() >= 1; }));
    EXPECT_TRUE (editorPaintsOn());

    // A folder that cannot be listed has no neighbours.
    network->letGo();
    // Once the stalled listing has been let go, the steps must end without changing the shown
    // name.
    EXPECT_TRUE (pumpUntil ([&] { return network->stalledReads() == 0; }));
    EXPECT_TRUE (editorPaintsOn());
    EXPECT_EQ (shownName(), "Cab 1");
    EXPECT_EQ (network->overlongStalls(), 0);
}

TEST_F (SlotRow, TheWarningsDialogClosesWithTheEditor)
{
    loadSlots (1);
    slot (0).file().deleteFile();
    openEditor();

    ASSERT_TRUE (pumpUntil ([&] { return warning().isVisible(); }));
    mouse::click (warning());
    awaitModal<agui::DialogWindow>();
    // The dialog is still open here, and closing the editor has to take it down without an answer.
    closeEditor();
    EXPECT_TRUE (awaitNoModal());
    // Closing counts as no choice, so the IR stays in the slot.
    EXPECT_TRUE (slot (0).hasIr());
}

TEST_F (SlotRow, ADoubleClickAsksForAFileAndTheSlotFollowsItsRenaming)
{
    const ScriptedChooser chooser;
    const auto file = writeIr ("Old.wav");

    chooser.willChoose (file);
    mouse::doubleClick (inRow (0, 8, 60));
    ASSERT_TRUE (pumpUntil ([&] { return shownName() == "Old"; }));

    // The name is given without an ending, and the file keeps its .wav.
    processor.getViewModel().getTreeViewModel().renameFile (file, "New");
    awaitLoads();
    EXPECT_EQ (slot (0).file(), file.getSiblingFile ("New.wav"));
    EXPECT_EQ (shownName(), "New");

    const juce::String longName ("A name that is much too long for the bar of any slot");
    processor.getViewModel().getTreeViewModel().renameFile (slot (0).file(), longName);
    awaitLoads();
    // The label shortens the name to fit the bar, while the tooltip carries it in full.
    EXPECT_THAT (shownName().toStdString(), testing::MatchesRegex ("A name that is much too.*\\.\\.\\."));
    EXPECT_EQ (find<FileNameLabel> (header()).getTooltip(), longName);
}

TEST_F (SlotRow, EverySlotWidgetTakesDroppedIrFiles)
{
    const auto text = juce::String (data.path ("notes.txt"));
    const auto fromDesktop = writeIr ("Desktop.WAV"), fromBrowser = writeIr ("Browser.wav");

    for (auto* widget : std::initializer_list<SlotComponent*> { &header(), &find<MixerItem> (*editor),
                                                                &find<MixerVertexLabel> (*editor) })
    {
        // Builds the details of a drag whose description is a path.
        const auto dragOf = [&] (const juce::String& path) { return SlotComponent::SourceDetails (path, widget, {}); };
        const juce::StringArray mixed { text, fromDesktop.getFullPathName() };

        EXPECT_FALSE (widget->isInterestedInFileDrag (text));
        // The header refuses a drag that also holds a file of another kind, whereas the two mixer
        // widgets accept it.
        EXPECT_EQ (widget->isInterestedInFileDrag (mixed), widget != &header());
        EXPECT_FALSE (widget->isInterestedInDragSource (dragOf (data.path ("IRs"))));

        // The header gets the IR alone. The mixer widgets get the mixed list and must pick the IR
        // out of it, although the text file comes first.
        widget->filesDropped (widget == &header() ? juce::StringArray (mixed[1]) : mixed, 0, 0);
        awaitLoads();
        EXPECT_EQ (slot (0).file(), fromDesktop);
        // The two drops use different files, so each check sees a real change, also on the next
        // widget, which starts with the file from this one.
        widget->itemDropped (dragOf (fromBrowser.getFullPathName()));
        awaitLoads();
        EXPECT_EQ (slot (0).file(), fromBrowser);
    }
}

TEST_F (SlotRow, ADroppedAPastedAndANeighbouringFileAreReadOffTheMessageThread)
{
    const auto first = writeIr ("IR 1.wav"), stalled = writeIr ("IR 2.wav");
    loadInto (0, first);
    const StallingReader stalling (stalled);
    // Set after the first file has been loaded, so that load goes through the ordinary reader.
    controller.readFile = stalling.reader();

    const std::array<std::function<void()>, 3> ways {
        [&] { header().filesDropped (juce::StringArray (stalled.getFullPathName()), 0, 0); },
        [&] { slot_clipboard::paste (slot (0), "mvl_lp_1_f-l-a-g_" + stalled.getFullPathName()); },
        [&] { mouse::click (inRow (0, 205, 70)); }
    };

    for (int way = 0; way < static_cast<int> (ways.size()); ++way)
    {
        ways[static_cast<std::size_t> (way)]();
        // No read is let go within the loop, so the count grows by one with each way: 1, 2, 3.
        ASSERT_TRUE (pumpUntil ([&] { return stalling.stalledReads() == way + 1; })) << way;

        bool posted = false;
        // A posted call runs only when the message loop is free, so its arrival shows that the
        // thread is not held by the read.
        juce::MessageManager::callAsync ([&] { posted = true; });
        EXPECT_TRUE (pumpUntil ([&] { return posted; })) << way;
        // The slot keeps its old file for as long as the new one has not been read.
        EXPECT_EQ (slot (0).file(), first) << way;
    }

    stalling.letGo();
    awaitLoads();
    EXPECT_EQ (slot (0).file(), stalled);
    EXPECT_EQ (stalling.overlongStalls(), 0) << "the message thread waited on a read";
}

TEST_F (SlotRow, RowsArePaintedInTheirSlotsColourAndFadeWhileOff)
{
    loadFactoryCabinets();
    slot (6).toggle (SlotParam::enabled);
    slot (1).toggle (SlotParam::mute);
    slot (2).toggle (SlotParam::phaseInvert);
    slot (3).toggle (SlotParam::solo);
    controller.clearCabSlot (7);

    // The fixed seed gives the same values in each run, so the screenshots can be compared.
    juce::Random random (1);

    for (int index = 1; index < 6; ++index)
        for (int type = int (SlotParam::dryMix); type < er3::numSlotParams; ++type)
            slot (index).param (SlotParam (type))->setNormalised (random.nextDouble());

    mouse::moveTo (inRow (7, 100, 80));
    screenshot ("slots-list");

    const juce::Colour themed (0xff2040c0);
    // A colour from the settings replaces that of slot 0, which gives the pixel checks an exact
    // value to look for.
    processor.getSettings().changeColour (cabIrStrokeColourKey (0), themed.getARGB(), true);
    mouse::moveTo (inRow (0, 100, 40));
    const auto image = screenshot ("slots-list-hovered");

    EXPECT_EQ (image.getPixelAt (417 + 185, 52), themed);
    EXPECT_EQ (image.getPixelAt (417 + 600, 51), themed);
    EXPECT_GT (image.getPixelAt (417 + 100, 51 + 90).getBlue(), 40) << "the area under the curve";
    // The same spot as in the first check, six rows of 93 pixels further down, at y = 52 + 558 =
    // 610. Slot 6 was switched off above, so its colour must be dimmed.
    EXPECT_NEAR (image.getPixelAt (417 + 185, 52 + 6 * 93).getBrightness(), 0.46, 0.02);
}
} // namespace test
