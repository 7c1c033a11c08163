/*
 * Drives the plug-in's editor as a user and a host would, and checks the update reminder, the
 * warnings about sessions that load in part, the file choosers, the scale setting, and painting
 * and audio under load. User actions go in as mouse clicks and scripted chooser answers, and the
 * results are read back from the processor, its loaders or the modal window that opens. Work that
 * finishes later is awaited by pumping the message loop until a condition holds, while things that
 * must not happen are checked after a fixed pump. Chooser answers and replaced callbacks therefore
 * have to be in place before the action that needs them.
 */
#include "app/viewmodels/MvlViewModel.h"
#include "editor/EditorTest.h"
#include "editor/root/UpdateReminder.h"
#include "editor/root/WebPages.h"
#include "editor/topbar/TopBar.h"
#include "framework/wav/WavFile.h"
#include "gui/buttons/Button_V2.h"
#include "gui/menus/PopUpMenu.h"
#include "gui/windows/DialogWindow.h"
#include "support/AllocationGuard.h"
#include "support/Signals.h"
#include "support/StallingReader.h"
#include "support/StubPrograms.h"

#include <condition_variable>
#include <mutex>
#include <sys/stat.h>
#include <thread>

using testing::ElementsAre;
using testing::HasSubstr;

namespace test
{
using EditorRoot = EditorTest;
using EditorThreads = EditorTest;

TEST (UpdateReminder, TheSameVersionIsOfferedOnceAWeek)
{
    // Both values are in milliseconds: 7 days × 86,400,000 ms = 604,800,000.
    constexpr juce::int64 now = 1'700'000'000'000, week = 604'800'000;
    const auto record = [] (juce::int64 time, const char* version) { return juce::String (time) + version; };

    // A record is a time followed by the three version numbers, one to a line. At now - week + 1
    // it is a millisecond short of a week old, so nothing is due, and at exactly a week it is. A
    // time in the future also counts as recent, and Windows line ends or a missing last one do no
    // harm. Another version, a record cut short, a time that is no number and an empty text each
    // make the reminder due.
    const std::pair<juce::String, bool> cases[] { { record (now - week + 1, "\n2\n1\n3\n"), false },
                                                  { record (now + week, "\r\n2\r\n1\r\n3"), false },
                                                  { record (now - week, "\n2\n1\n3\n"), true },
                                                  { record (now, "\n2\n1\n4\n"), true },
                                                  { record (now, "\n2\n1"), true },
                                                  { "yesterday\n2\n1\n3\n", true },
                                                  { "", true } };

    for (const auto& [text, isDue] : cases)
        EXPECT_EQ (isUpdateReminderDue (text, { 2, 1, 3 }, now), isDue) << text;
}

TEST_F (EditorRoot, AnUpdateReminderIsRecordedAndOpensOnlyWebAddresses)
{
    // The stub takes the place of the real xdg-open and records its arguments, so no browser
    // starts during the test.
    StubPrograms programs;
    programs.add ("xdg-open");

    const auto accept = [] (ProductUtils::Version offered, const char* address)
    {
        showUpdateReminder ({ 1, 0, 0 }, offered, address, "Now with more cabinets.");
        // OK is the answer that may open the address, so both calls below go through the same
        // button and differ in the address alone.
        awaitModal<juce::AlertWindow>().triggerButtonClick ("OK");
        ASSERT_TRUE (awaitNoModal());
    };

    accept ({ 1, 1, 0 }, "file:///etc/passwd");
    // That nothing runs cannot be awaited as an event, so the loop is pumped for a while to give a
    // launch the time to show up.
    pumpFor (std::chrono::milliseconds (300));
    EXPECT_FALSE (programs.hasRun ("xdg-open"));

    accept ({ 1, 2, 3 }, "https://example.com/download");
    EXPECT_THAT (programs.takeArguments ("xdg-open"), ElementsAre ("https://example.com/download"));
    // The record must name the offer made last. Had the one for 1.1.0 stayed in the file, the
    // differing version would make 1.2.3 due at once.
    EXPECT_FALSE (isUpdateReminderDue (data.dataFile ("updateReminder.txt").loadFileAsString(), { 1, 2, 3 },
                                       juce::Time::currentTimeMillis()));
}

/** Gives the first IR in the state a rate of 0 Hz, which no IR has. */
bool damageFirstIR (dsp1d::DumpObj& object)
{
    // An IR is recognised by a raw buffer that holds samples. Empty slots fail this test, so the
    // search goes on past them.
    if (object.has<dsp1d::ABuffer<float>> ("mRawData") && !object.get<dsp1d::ABuffer<float>> ("mRawData").isEmpty())
        return object.setDouble ("mRawFs", 0.0), true;

    for (const auto& key : object.getKeys())
    {
        if (object.hasDumpObj (key))
        {
            // The child is a local object, so a change to it has to be stored back under its key.
            // Each level of the recursion does so on the way out, which carries the change up to
            // the object the caller passed.
            if (auto child = object.getObject (key); damageFirstIR (child))
                return object.setDumpObj (key, child), true;
        }
        else if (object.has<miniwl::MArray<dsp1d::DumpObj>> (key))
        {
            // Arrays are handled like single children: the damaged element sits in a local array,
            // and that whole array is put back.
            auto children = object.get<miniwl::MArray<dsp1d::DumpObj>> (key);

            for (auto& child : children)
                if (damageFirstIR (child))
                    return object.set (key, children), true;
        }
    }

    // False tells the calling level to try its next key or element. At the top level it means that
    // the state holds no IR with samples.
    return false;
}

// Holds a saved state with two unreadable parts, an IR and the EQ match choices, for the tests to
// load. The processor itself keeps the sound IR until a test loads the damaged state, which lets a
// test tell what was lost from what was there before.
class EditorLostParts : public EditorTest
{
protected:
    EditorLostParts()
    {
        // Slots count from 0 here and from 1 in the warnings, so index 5 appears as "Slot 6".
        controller.loadCabinetIr (5, writeIr ("six.wav"));
        processor.getState (damaged, true);
        // A constructor cannot use the ASSERT macros, since they return from the function, so a
        // failure is recorded here and the test still runs.
        EXPECT_TRUE (damageFirstIR (damaged));
        damaged.setString ("eq-match-ctrl", "{}");
    }

    void loadAsHost()
    {
        // The state passes through the same block of bytes that a host would hand back, not
        // through the object itself.
        const auto image = damaged.toMemoryBlock();
        processor.setStateInformation (image.getData(), (int) image.getSize());
    }

    dsp1d::DumpObj damaged;
};

TEST_F (EditorLostParts, TheEditorNamesWhatALoadLostOnceItIsThere)
{
    std::vector<juce::String> warnings;
    // Replacing the callback keeps a message box from opening and lets the test count the warnings
    // and read their text.
    controller.warn = [&] (const juce::String& title, const juce::String& text)
    { warnings.push_back (title + ": " + text); };

    loadAsHost();
    // The list is still empty right after the call, because the warning comes later from the
    // message loop.
    EXPECT_THAT (warnings, testing::IsEmpty()) << "the host's call opens nothing";
    ASSERT_TRUE (pumpUntil ([&] { return !warnings.empty(); }));
    EXPECT_THAT (warnings[0].toStdString(), HasSubstr ("Slot 6: the IR could not be read\n"));
    EXPECT_THAT (warnings[0].toStdString(), HasSubstr ("EQ Match: the reference and preset choices could not be read"));

    // Without an editor there is nobody to tell, so the warning for this load has to wait. It must
    // neither appear during the pump nor be lost before the next editor opens.
    closeEditor();
    loadAsHost();
    pumpFor (std::chrono::milliseconds (200));
    EXPECT_EQ (warnings.size(), 1u);
    openEditor();
    ASSERT_TRUE (pumpUntil ([&] { return warnings.size() == 2; }));
    EXPECT_EQ (warnings[1], warnings[0]);

    pumpFor (std::chrono::milliseconds (200));
    EXPECT_EQ (warnings.size(), 2u) << "each load is named once";
    EXPECT_TRUE (processor.getIrGroup().getLoader (5)->irProcessorChain().isEmpty());
}

TEST_F (EditorLostParts, TheEditorSaysOnceThatASlotCouldNotBeShapedAnew)
{
    std::vector<juce::String> warnings;
    controller.warn = [&] (const juce::String& title, const juce::String& text)
    { warnings.push_back (title + ": " + text); };

    // A response at 1 kHz, and the cabinets prepared at a rate that no table resamples it to.
    auto& loader = *processor.getIrGroup().getLoader (2);
    // One channel of 500 samples, which at 1 kHz is half a second.
    dsp1d::ABuffer<float> response (1, 500);
    std::ranges::transform (decayingNoise (500), response[0], [] (double x) { return (float) x; });
    loader.editTogether ([&] { loader.irProcessorChain().setRawData (response, 1000.0f); });
    {
        // The cabinets are prepared under the edit lock, at 3 MHz, which is 3000 times the rate of
        // the response.
        const std::scoped_lock edit (processor.getEditLock());
        processor.getIrGroup().prepare (3e6, 128);
    }
    // Each new position asks for the response to be shaped again. Three changes that fail must
    // still lead to a single message.
    for (const double value : { 0.3, 0.5, 0.7 })
        loader.getParam (er3::GuitarIRLoader::Param::position)->setValue (value);

    ASSERT_TRUE (pumpUntil ([&] { return !warnings.empty(); }));
    pumpFor (std::chrono::milliseconds (200));
    // ElementsAre matches the whole list, so a second warning would fail here too. Loader index 2
    // is named as slot 3.
    EXPECT_THAT (warnings, testing::ElementsAre ("Cabinet IR Kept As It Was: Slot 3: the response could not be shaped "
                                                 "again and plays as it was"));
}

TEST_F (EditorLostParts, TheWarningIsAMessageBoxOverTheEditor)
{
    loadAsHost();
    // The warn callback is left as it is here, so the real message box opens.
    auto& box = awaitModal<juce::AlertWindow>();
    EXPECT_EQ (box.getName(), "Session Partly Loaded");
    screenshot ("lost-parts");
    box.triggerButtonClick ("OK");
    EXPECT_TRUE (awaitNoModal());
}

TEST_F (EditorLostParts, ADamagedPresetFromTheFileMenuLoadsWhatReadsSaysWhatDidNotOnceAndUndoes)
{
    auto& fileButton = find<agui::Button_V2> (find<TopBar> (*editor), "File");
    const auto preset = data.file ("damaged.mvl");
    // Reads the gain from a freshly taken state, so the checks see what the processor holds now
    // and not what a control shows.
    const auto masterGain = [this]
    {
        dsp1d::DumpObj live;
        processor.getState (live, false);
        return live.get<double> ("Master Gain");
    };
    const auto gainBefore = masterGain();
    auto state = damaged;
    // The changed gain marks the sound part of the preset. If it arrives, the damage elsewhere did
    // not stop the rest from loading.
    state.setDouble ("Master Gain", 0.25);
    state.saveToFile (preset);

    chooser.willChoose (preset);
    mouse::click (fileButton);
    mouse::click (*awaitModal<agui::PopUpMenu>().findItem (1, false));
    auto& box = awaitModal<juce::AlertWindow>();
    EXPECT_EQ (box.getName(), "Session Partly Loaded");
    screenshot ("lost-parts-preset");

    mouse::click (find<juce::TextButton> (box, "OK"));
    ASSERT_TRUE (awaitNoModal());
    pumpFor (std::chrono::milliseconds (300));
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0) << "one warning for one load";
    EXPECT_EQ (masterGain(), 0.25);
    EXPECT_TRUE (processor.getIrGroup().getLoader (5)->irProcessorChain().isEmpty());

    mouse::click (find<agui::Button_V2> (find<TopBar> (*editor), "Undo"));
    EXPECT_TRUE (pumpUntil ([&] { return masterGain() == gainBefore; }));
    // The undo brings back the IR that the fixture loaded, which the preset had replaced with an
    // empty slot.
    EXPECT_FALSE (processor.getIrGroup().getLoader (5)->irProcessorChain().isEmpty());
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0) << "an undo names nothing";
}

TEST_F (EditorRoot, TheChoosersLoadAnIrAndDumpItAsWavFromTheLastFolder)
{
    const auto source = writeIr ("Cabs/4x12.wav");

    chooser.willChoose (source);
    editor->openLoadIrChooser (2, {});
    EXPECT_THAT (chooser.takeRequest().toStdString(), HasSubstr ("Choose a File for This Cabinet IR"));
    ASSERT_TRUE (pumpUntil ([&] { return processor.getIrSlotParam (2, er3::SlotParam (0))->isOn(); }));

    const auto dump = data.file ("dump.wav");
    // The empty file makes the dump ask before it overwrites. Its size of 0 later shows that
    // nothing was written before the answer.
    dump.create();
    // The chooser returns a name ending in .cwav, yet the dump goes to dump.wav, so the ending is
    // put right before the check for an existing file.
    chooser.willChoose (data.file ("dump.cwav"));
    editor->openDumpIrChooser (2, {});
    EXPECT_THAT (chooser.takeRequest().toStdString(), HasSubstr ("IRs/Cabs"));

    auto& question = awaitModal<agui::DialogWindow>();
    EXPECT_EQ (dump.getSize(), 0);
    mouse::click (find (question, "OK"));
    ASSERT_TRUE (awaitNoModal());
    EXPECT_TRUE (dsp1d::readWavFile (dump) == dsp1d::readWavFile (source));
}

TEST_F (EditorRoot, TheEditorPaintsOnWhileAnIrFileDoesNotDeliver)
{
    const auto stalledFile = writeIr ("Cabs/stalled.wav"), pipe = data.file ("IRs/Cabs/pipe.wav");
    // Opening a named pipe for reading normally blocks until something opens it for writing, and
    // nothing here does.
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    const StallingReader stalling (stalledFile);
    processor.getController().readFile = stalling.reader();

    for (const auto& file : { stalledFile, pipe })
    {
        chooser.willChoose (file);
        editor->openLoadIrChooser (file == pipe ? 3 : 2, {});
        chooser.takeRequest();
        // For the stalled file the read must already hang before painting is checked, or the check
        // would prove nothing. The pipe causes no counted stall, so its turn goes straight on.
        ASSERT_TRUE (pumpUntil ([&] { return file == pipe || stalling.stalledReads() == 1; }));
        EXPECT_TRUE (editorPaintsOn()) << file.getFileName();
    }

    // The pipe is named at once, and the stalled file loads once it delivers.
    auto& box = awaitModal<juce::AlertWindow>();
    EXPECT_EQ (box.getName(), "Invalid Cabinet IR File");
    box.exitModalState (0);
    // Slot 2 is still empty and its one read still hangs, so the message about the pipe did not
    // have to wait for it.
    EXPECT_TRUE (processor.getIrGroup().getLoader (2)->irProcessorChain().isEmpty());
    EXPECT_EQ (stalling.stalledReads(), 1);
    stalling.letGo();
    EXPECT_TRUE (
        pumpUntil ([&] { return processor.getIrGroup().getLoader (2)->irProcessorChain().getFile() == stalledFile; }));
    EXPECT_EQ (stalling.overlongStalls(), 0) << "the message thread waited on the read";
}

TEST_F (EditorRoot, TheScaleSettingAppliesToTheNextEditor)
{
    processor.getSettings().changeInt (MvlSettings::globalScaleLevel, 1, true);
    // The open editor keeps its scale, and the new level takes effect when the next one opens.
    EXPECT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 1.0f);

    openEditor();
    EXPECT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 1.25f);
    EXPECT_EQ (editor->getWidth(), 1493);
}
TEST_F (EditorThreads, EditorsOpenAndCloseWhileTheAudioThreadRunsWithoutMakingItAllocate)
{
    using namespace std::chrono_literals;

    controller.loadCabinetIr (0, writeIr ("Playing.wav"));
    ASSERT_TRUE (pumpUntil ([&] { return processor.getIrSlotParam (0, er3::SlotParam (0))->isOn(); }));

    // The audio thread writes these counters and the test thread reads them, hence the atomics.
    std::atomic<int> blocks { 0 }, heapCalls { 0 }, badSamples { 0 };
    // The buffers are made before the thread starts, so that their own allocations stay out of the
    // count.
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    const auto input = noise (blockSize, 7, 0.1);

    {
        // The inner scope ends the thread: the destructor of a jthread requests a stop and joins,
        // so the counters are final when they are checked below.
        const std::jthread audio (
            [&] (std::stop_token stop)
            {
                while (!stop.stop_requested())
                {
                    // The block is processed in place, so the input has to be written again before
                    // each call.
                    for (int channel = 0; channel < 2; ++channel)
                        for (int i = 0; i < blockSize; ++i)
                            block.setSample (channel, i, float (input[size_t (i)]));

                    const AllocationGuard guard;
                    processor.processBlock (block, midi);
                    // The count is taken right after processBlock, so it covers that call and not
                    // the sample checks that follow.
                    heapCalls += guard.count();

                    for (int channel = 0; channel < 2; ++channel)
                        for (int i = 0; i < blockSize; ++i)
                            badSamples += std::isfinite (block.getSample (channel, i)) ? 0 : 1;

                    ++blocks;
                    std::this_thread::sleep_for (2ms);
                }
            });

        for (int round = 0; round < 3; ++round)
        {
            openEditor();

            for (const int tabX : { 102, 170, 34 })
            {
                mouse::click (at (tabX, 22));
                pumpFor (150ms);
            }

            closeEditor();
            pumpFor (50ms);
        }
    }

    // Without enough blocks the two zeros below would mean little. Three rounds pump for 3 × (3 ×
    // 150 + 50) = 1500 ms, and with a 2 ms sleep per block 50 is a low bar even on a slow machine.
    EXPECT_GT (blocks.load(), 50);
    EXPECT_EQ (heapCalls.load(), 0);
    EXPECT_EQ (badSamples.load(), 0);
}
} // namespace test
