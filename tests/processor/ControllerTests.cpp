/*
 * Drives MvlController against a real processor and checks what an edit, a cabinet load, a save or
 * a reset leaves behind: parameter values, gestures told to the host, undo steps, warnings,
 * listener calls and the contents of the slots. Most tests write small IR files into a temporary
 * folder, hand them to the controller and read the slot back. The fixture supplies the processor,
 * the controller and the lists warningTitles and warningTexts, which grow until a test empties
 * them. Background loads and undo notifications arrive through the message queue, so those tests
 * pump messages before they look. The number of undo steps is usually checked last, as it sums up
 * the whole test.
 */
#include "processor/ProcessorFixture.h"
#include "support/MessagePump.h"
#include "support/TemporaryFolder.h"

#include <cfloat>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>

namespace
{
using namespace test;
using er3::SlotParam;
using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

/** Writes down gestures as the host sees them: "[6" and "6]". */
struct Host final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        gestures << "[" << index << " ";
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        gestures << index << "] ";
    }

    juce::String gestures;
};

// Keeps the slot numbers in the order they were reported, then runs onChange from inside the
// notification, so that a test can disturb the listener list while it is being walked.
struct Row final : MvlController::Listener
{
    void cabinetChanged (int slot) override
    {
        slots.push_back (slot);
        onChange();
    }

    std::vector<int> slots;
    // Starts as an empty lambda, because calling a std::function that holds nothing would throw.
    std::function<void()> onChange = [] {};
};

class Controller : public ProcessorFixture
{
protected:
    Controller() { processor.addListener (&host); }
    // The host member is destroyed before the base class is, so it has to leave the processor's
    // listeners first. A gesture that ends while the base is torn down is therefore not written
    // down.
    ~Controller() override { processor.removeListener (&host); }

    Host host;
};

TEST_F (Controller, EachClickIsOneGestureAndOneUndoStep)
{
    const int mutations = cabParamIndex (0, SlotParam::mutations);
    controller.setParamBool (bypassParamIndex, true);
    controller.setParamFloat (masterGainParamIndex, -6.0);
    controller.toggleParam (nonlinearEnableParamIndex);
    controller.setParamInt (mutations, 3);
    // The fifth call names no parameter: it must be harmless, which is why there are four pairs of
    // gestures and four undo steps for five calls.
    controller.toggleParam (noHostParam);

    EXPECT_EQ (host.gestures, "[0 0] [1 1] [3 3] [20 20] ");
    EXPECT_TRUE (processor.getParam (bypassParamIndex)->isOn());
    EXPECT_DOUBLE_EQ (processor.getParam (masterGainParamIndex)->getValue(), -6.0);
    EXPECT_FALSE (processor.getParam (nonlinearEnableParamIndex)->isOn());
    EXPECT_EQ (processor.getParam (mutations)->getIndex(), 3);
    EXPECT_EQ (countUndoSteps(), 4);
}

TEST_F (Controller, ADragIsOneUndoStepAndTheNextDragEndsIt)
{
    // Opening the scope begins both gestures at once, "[6 [7 ", and they stay open until the scope
    // ends with "6] 7] ".
    auto* scope = controller.beginEdit ({ 6, 7 });

    // Ten steps for three parameters, the last at 0.02 * 10 = 0.2. The master gain is not in the
    // scope, so moving it through the scope must open no gesture: the log has only the one "[1 1]"
    // of the second drag.
    for (int step = 1; step <= 10; ++step)
        for (const int index : { 6, 7, masterGainParamIndex + 0 })
            scope->setNormalised (index, 0.02 * step);

    EXPECT_TRUE (scope->contains (7));
    EXPECT_FALSE (scope->contains (masterGainParamIndex));
    // Thirty changes have been made, but the undo step is due only when the drag ends.
    EXPECT_FALSE (processor.canUndo());

    // Beginning a second edit ends the first, hence "6] 7] " stands before "[1 " in the log. That
    // makes the first undo step.
    controller.beginEditOne (masterGainParamIndex)->setValue (masterGainParamIndex, 3.0);
    controller.endEdit();
    // The first call closes the second drag and makes the second undo step. This one finds no
    // scope open and must change nothing, neither in the log nor in the count.
    controller.endEdit();

    EXPECT_EQ (controller.currentEditScope(), nullptr);
    EXPECT_EQ (host.gestures, "[6 [7 6] 7] [1 1] ");
    EXPECT_DOUBLE_EQ (processor.getParam (7)->getNormalised(), 0.2);
    EXPECT_DOUBLE_EQ (processor.getParam (masterGainParamIndex)->getValue(), 3.0);
    EXPECT_EQ (countUndoSteps(), 2);
}

TEST_F (Controller, AClickDuringADragLeavesItsGestureOpenEvenUntilTheProcessorDies)
{
    // The drag has changed something, yet its end must not take a snapshot of a processor that is half gone.
    controller.beginEditOne (masterGainParamIndex)->setValue (masterGainParamIndex, 3.0);
    // Parameter 1 is already being dragged, so the click on it joins the open gesture rather than
    // nesting a second one.
    controller.setParamFloat (masterGainParamIndex, -3.0);
    controller.toggleParam (bypassParamIndex);
    // The bypass gets its own complete pair inside the drag, while "1]" is missing because nothing
    // here ends the drag. The scope is still open when the fixture is torn down.
    EXPECT_EQ (host.gestures, "[1 [0 0] ");
}

TEST_F (Controller, ListenersHearOfALoadAtOnceAndOfAnUndoForEverySlot)
{
    Row row;
    auto doomed = std::make_unique<Row>();
    doomed->onChange = [] { FAIL(); };
    // The second listener is deleted while the first is being told. It was added later and would
    // be next in line, so the controller must notice in mid-notification that it is gone; a call
    // to it would run FAIL.
    row.onChange = [&] { doomed.reset(); };

    EXPECT_TRUE (controller.addListener (&row));
    // Adding the same listener again is turned down, and the single 4 below shows that it is not
    // called twice.
    EXPECT_FALSE (controller.addListener (&row));
    controller.addListener (doomed.get());

    controller.loadCabinetIr (4, writeIR ("a.wav", { decayingNoise (100) }));
    // Checked before any message is pumped: a direct load tells its listeners before it returns.
    EXPECT_THAT (row.slots, ElementsAre (4));

    // Lets anything still queued from the load arrive before the list is cleared, so that what is
    // recorded afterwards belongs to the undo alone.
    pumpMessages();
    row.slots.clear();
    processor.undo();
    pumpMessages();
    // Only slot 4 was loaded, but an undo reports all eight slots, in order.
    EXPECT_THAT (row.slots, ElementsAre (0, 1, 2, 3, 4, 5, 6, 7));
}

TEST_F (Controller, LoadsUsableFilesWithTheirWarnings)
{
    const auto ir = decayingNoise (100);
    // The mixed case here and in "UPPER.WAV" checks that extensions are recognised whatever their
    // case.
    const auto cwav = data.file ("irs/old.CWav");
    const auto plain = writeIR ("UPPER.WAV", { ir });

    dsp1d::DumpObj container;
    container.setFloatBuffer ("ir", floatRows ({ decayingNoise (70000) }));
    container.setDouble ("fs", rate);
    container.saveToFile (cwav);

    // A case without a title expects no warning at all; the load succeeds either way. The lengths
    // show where the cut is made: a WAV file comes in cut to 65536 samples, while the ".CWav"
    // keeps its 70000 in the raw view and is only announced as trimmed. At 48000 Hz, 70000 samples
    // last 1.46 s, which the text rounds to 1.5.
    const struct
    {
        juce::File file;
        // Of six channels, two rows are kept.
        int rows, length;
        // The quiet files lie on either side of the -90 dB limit: 20 * log10 (3.5e-5) is -89.1 dB
        // and passes without a word, 2.8e-5 is -91.1 dB and is warned of. Silence has no finite
        // level and must be warned of too.
        std::string title {}, text {};
    } cases[] { { plain, 1, 100 },
                { cwav, 1, 70000, "Cabinet will be Trimmed", " is 1.5 seconds " },
                { writeIR ("3s.wav", { decayingNoise (144000) }), 1, 65536, "Cabinet will be Trimmed",
                  " is 3.0 seconds " },
                { writeIR ("4s.wav", { decayingNoise (192000) }), 1, 65536, "Cabinet will be Trimmed",
                  " is 4.0 seconds which is much longer than a regular cabinet IR. It will be trimmed to 65536 samples "
                  "(1.37 s)." },
                { writeIR ("6.wav", { ir, ir, ir, ir, ir, ir }), 2, 100, "Multiple Channels in Cabinet IR File",
                  " 6 channels" },
                { writeIR ("-89dB.wav", { Signal (10, 3.5e-5) }), 1, 10 },
                { writeIR ("-91dB.wav", { Signal (10, 2.8e-5) }), 1, 10, "Low Volume in Loaded Cabinet IR", "-90 dB" },
                { writeIR ("silent.wav", { Signal (10) }), 1, 10, "Low Volume in Loaded Cabinet IR", "-90 dB" } };

    // Eight cases fill slots 0 to 7, one each, so a further case would need a slot that does not
    // exist here. Each load is one undo step, which gives the 8 at the end.
    for (int slot = 0; const auto& [file, rows, length, title, text] : cases)
    {
        SCOPED_TRACE (file.getFileName());
        warningTitles = warningTexts = {};
        EXPECT_TRUE (controller.loadCabinetIr (slot, file));
        EXPECT_EQ (irIn (slot).getRawView().rows, rows);
        EXPECT_EQ (irIn (slot).getRawView().length, length);
        // The slot number moves on here, after its last use in this round.
        EXPECT_TRUE (isOn (slot++));

        if (title.empty())
        {
            EXPECT_THAT (warningTitles, IsEmpty());
        }
        else
        {
            EXPECT_THAT (warningTitles, ElementsAre (title));
            EXPECT_THAT (warningTexts, ElementsAre (HasSubstr (text)));
        }
    }

    EXPECT_EQ (data.dataFile ("LastIRPath.txt").loadFileAsString(), data.file ("irs").getFullPathName());
    EXPECT_EQ (countUndoSteps(), 8);
}

TEST_F (Controller, WarnsOfEverySampleThatASlotDropsWithTheRealLength)
{
    processor.prepareToPlay (2 * rate, 128);

    // A slot keeps the same samples at any rate: at twice their own, 40000 samples play whole. A writer that streams
    // leaves the size of the data at its largest, which would be 22369.6 seconds here.
    const auto streamed = writeIR ("streamed.wav", { decayingNoise (8160) });
    juce::MemoryBlock image;
    streamed.loadFileAsData (image);
    // Finds the "data" tag and steps over its four letters, to the 32-bit size that follows it.
    // Overwriting those four bytes leaves the samples themselves as they were, so 8160 is still
    // the length expected.
    const auto dataSize =
        std::string_view (static_cast<const char*> (image.getData()), image.getSize()).find ("data") + 4;
    image.copyFrom ("\xff\xff\xff\xff", static_cast<int> (dataSize), 4);
    streamed.replaceWithData (image.getData(), image.getSize());

    // Two limits apply, 65536 samples and 3 seconds, both counted at the file's own rate. At 16000
    // Hz, 48000 samples are exactly 3 s and bring no warning. 64000 samples are 4 s: they stay
    // whole in the raw view, being fewer than 65536, but the warning names 3 * 16000 = 48000 as
    // what will play.
    const struct
    {
        juce::File file;
        int length;
        std::string text {};
    } cases[] { { writeIR ("short.wav", { decayingNoise (30000) }), 30000 },
                { streamed, 8160 },
                { writeIR ("long.wav", { decayingNoise (40000) }), 40000 },
                { writeIR ("1.5s.wav", { decayingNoise (72000) }), 65536, " is 1.5 seconds " },
                // Below 21846 Hz, 65536 samples outlast 3 s, and the slot plays no more than 3 s of them.
                { writeIR ("3s at 16k.wav", { decayingNoise (48000) }, 16000), 48000 },
                { writeIR ("4s at 16k.wav", { decayingNoise (64000) }, 16000), 64000,
                  " is 4.0 seconds which is much longer than a regular cabinet IR. It will be trimmed to 48000 samples "
                  "(3.00 s)." } };

    for (int slot = 0; const auto& [file, length, text] : cases)
    {
        SCOPED_TRACE (file.getFileName());
        warningTitles = warningTexts = {};
        EXPECT_TRUE (controller.loadCabinetIr (slot, file));
        EXPECT_EQ (irIn (slot++).getRawView().length, length);

        if (text.empty())
        {
            EXPECT_THAT (warningTitles, IsEmpty());
        }
        else
        {
            EXPECT_THAT (warningTitles, ElementsAre ("Cabinet will be Trimmed"));
            EXPECT_THAT (warningTexts, ElementsAre (HasSubstr (text)));
        }
    }
}

TEST_F (Controller, SaysThatAFileWhichCannotBeOpenedCannotBe)
{
    using std::filesystem::perms;
    const auto lock = [] (const juce::File& file, perms allowed)
    { std::filesystem::permissions (file.getFullPathName().toStdString(), allowed); };

    const auto locked = writeIR ("locked.wav", { decayingNoise (100) }), lockedCwav = data.file ("irs/locked.cwav");
    lockedCwav.replaceWithText ("locked");
    // The rights are taken away only after the contents are written, since writing them would fail
    // afterwards.
    lock (locked, perms::none);
    lock (lockedCwav, perms::none);

    // Whole IRs in folders that the user may not search, or may list but not search.
    const auto hidden = writeIR ("hidden/a.wav", { decayingNoise (100) });
    const auto listed = writeIR ("listed/a.wav", { decayingNoise (100) });
    lock (hidden.getParentDirectory(), perms::none);
    lock (listed.getParentDirectory(), perms::owner_read);

    // Whether it is there, nobody can tell. As root this test keeps its real rights, with which the system's test for
    // being there finds a.wav; a user without them hears of b.wav what they would hear of a.wav.
    const auto unknown = hidden.getSiblingFile ("b.wav");

    // Created after the files are set up and in force until the end of the test, so the loads
    // below meet the permissions even when the tests run as root.
    const test::ScopedPermissionChecks asAUser;

    for (const auto& file : { locked, lockedCwav, hidden, listed, unknown })
    {
        SCOPED_TRACE (file.getFullPathName());
        warningTitles = warningTexts = {};
        EXPECT_FALSE (controller.loadCabinetIr (3, file));
        // The file that is not there gets the same title as those that are: in a folder that may
        // not be searched, saying "does not exist" would claim more than can be known.
        EXPECT_THAT (warningTitles, ElementsAre ("Cabinet IR File cannot be opened"));
        EXPECT_THAT (warningTexts, ElementsAre (HasSubstr (file.getFullPathName().quoted().toStdString())));
    }

    // A file that cannot be opened leaves the slot off and makes no undo step, unlike one that
    // fails in the reading, which does both.
    EXPECT_FALSE (isOn (3));
    EXPECT_FALSE (processor.canUndo());
    // Without the right to search and write them, an ordinary user could not empty these folders
    // when the temporary folder is removed. The locked files need no such care, as deleting a file
    // depends on the rights of its folder.
    lock (hidden.getParentDirectory(), perms::owner_all);
    lock (listed.getParentDirectory(), perms::owner_all);
}

TEST_F (Controller, RefusesWhatIsNoIRAndChangesNothing)
{
    const auto otherExtension = writeIR ("a.aif", { decayingNoise (100) }), junk = data.file ("junk.wav");
    junk.replaceWithText ("RIFF, but no more of it");

    // Whole WAV files, at rates that no response may have, and next to them.
    const auto slow = writeIR ("999Hz.wav", { decayingNoise (100) }, 999.0);
    const auto fast = writeIR ("1.2MHz.wav", { decayingNoise (100) }, 1.2e6);
    // One hertz above the upper limit, so that a limit compared loosely or after rounding would
    // show.
    const auto justTooFast = writeIR ("1000001Hz.wav", { decayingNoise (100) }, 1000001.0);

    // Opening a pipe without a writer, or a device, would wait for one; neither is read.
    const auto pipe = data.file ("irs/pipe.wav");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto device = data.file ("irs/device.wav");
    // The link itself is harmless, so the check has to look at what it points to. Reading
    // /dev/zero would never reach an end.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (device, false));

    const std::string range = ", but a cabinet IR must have one from 1000 Hz to 1000000 Hz.";
    // A folder, and a path that runs through a file, both count as files that do not exist. Cases
    // without a reason check only the title and that the path is quoted in the text.
    const struct
    {
        juce::File file;
        const char* title;
        std::string reason {};
    } cases[] { { data.file ("missing.wav"), "Cabinet IR File does not exist" },
                { data.folder(), "Cabinet IR File does not exist" },
                { junk.getChildFile ("a.wav"), "Cabinet IR File does not exist" },
                { otherExtension, "Invalid Cabinet IR File" },
                { junk, "Invalid Cabinet IR File" },
                { slow, "Invalid Cabinet IR File", " has a sample rate of 999 Hz" + range },
                { fast, "Invalid Cabinet IR File", " has a sample rate of 1200000 Hz" + range },
                { justTooFast, "Invalid Cabinet IR File", " has a sample rate of 1000001 Hz" + range },
                { pipe, "Invalid Cabinet IR File", " is no regular file" },
                { device, "Invalid Cabinet IR File", " is no regular file" } };

    for (const auto& [file, title, reason] : cases)
    {
        SCOPED_TRACE (file.getFullPathName());
        warningTitles = warningTexts = {};
        EXPECT_FALSE (controller.loadCabinetIr (3, file));
        EXPECT_THAT (warningTitles, ElementsAre (title));
        EXPECT_THAT (warningTexts, ElementsAre (AllOf (HasSubstr (file.getFullPathName().quoted().toStdString()),
                                                       HasSubstr (reason))));
    }

    EXPECT_FALSE (isOn (3));
    EXPECT_FALSE (processor.canUndo());
    // The folder is remembered only for a load that succeeds, so after refusals alone the file has
    // not even been created.
    EXPECT_FALSE (data.dataFile ("LastIRPath.txt").exists());
}

TEST_F (Controller, AFileThatDoesNotDeliverHoldsUpNothingAndOnlyTheLatestLoadOfASlotIsMade)
{
    const auto first = writeIR ("first.wav", { decayingNoise (100, 1) });
    const auto second = writeIR ("second.wav", { decayingNoise (100, 2) });

    // A reader that stalls on the first file, as in a network folder that has stopped answering, until let go.
    std::mutex mutex;
    std::condition_variable letGo;
    bool stalled = true;
    std::atomic<int> readsStarted { 0 };
    // Runs on the thread that reads, hence the atomic counter and the mutex around stalled. The
    // lambda holds references to locals of this test, so the stalled read must be let go before
    // they are destroyed.
    controller.readFile = [&] (const juce::File& file, miniwl::ByteArray& contents)
    {
        ++readsStarted;
        if (file == first)
        {
            std::unique_lock lock (mutex);
            letGo.wait (lock, [&] { return !stalled; });
        }
        return miniwl::ByteArray::readRegularFile (file, contents);
    };

    controller.loadCabinetIrInBackground (2, first);
    // Waits until the read has really begun; otherwise the checks below might pass simply because
    // nothing was stalled yet.
    ASSERT_TRUE (pumpUntil ([&] { return readsStarted == 1; }));

    // The message thread goes on: what is posted to it runs, and the other slots load.
    bool posted = false;
    juce::MessageManager::callAsync ([&] { posted = true; });
    EXPECT_TRUE (pumpUntil ([&] { return posted; }));
    // The second file goes through the same reader but does not match first, so it passes at once.
    // That it arrives shows that a stalled read does not block the reads for other slots.
    controller.loadCabinetIrInBackground (4, second);
    EXPECT_TRUE (pumpUntil ([&] { return irIn (4).getFile() == second; }));
    EXPECT_TRUE (irIn (2).isEmpty());

    // A load asked of the stalled slot since then wins, whenever the first file comes in.
    controller.loadCabinetIrInBackground (2, second);
    EXPECT_TRUE (pumpUntil ([&] { return irIn (2).getFile() == second; }));
    {
        // Changed under the mutex, so that the reader cannot test the flag, miss the notification
        // and then sleep on.
        const std::scoped_lock lock (mutex);
        stalled = false;
    }
    letGo.notify_all();
    // There is no event to wait for when a late result must be dropped, so the test gives it 300
    // ms to arrive and do damage before looking at the slot.
    pumpFor (std::chrono::milliseconds (300));
    EXPECT_EQ (irIn (2).getFile(), second);
    EXPECT_THAT (warningTitles, IsEmpty());

    // A pipe is refused from the thread that reads, with the same words.
    const auto pipe = data.file ("irs/pipe.wav");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    // Puts the ordinary reader back, which also drops the lambda and its references to the locals
    // above.
    controller.readFile = miniwl::ByteArray::readRegularFile;
    controller.loadCabinetIrInBackground (2, pipe);
    EXPECT_TRUE (pumpUntil ([&] { return !warningTitles.empty(); }));
    EXPECT_THAT (warningTexts, ElementsAre (HasSubstr (" is no regular file")));
    EXPECT_EQ (irIn (2).getFile(), second);

    // The two loads that were made, and no more.
    EXPECT_EQ (countUndoSteps(), 2);
}

TEST_F (Controller, AFileThatFailsInTheReadingLeavesTheOldIR)
{
    const auto good = writeIR ("a.wav", { decayingNoise (100) }), junk = data.file ("junk.cwav");
    junk.replaceWithText ("junk");
    controller.loadCabinetIr (3, good);
    // Switched off on purpose, so that finding the slot on further down proves that a failed load
    // turned it on. With the load before it, this makes two of the four undo steps; the two
    // failures make the others.
    controller.setParamBool (cabParamIndex (3, SlotParam::enabled), false);

    Row row;
    controller.addListener (&row);
    EXPECT_FALSE (controller.loadCabinetIr (3, junk));
    // Written to another folder than "irs", so that the check of LastIRPath.txt would notice if a
    // failed load were remembered.
    EXPECT_FALSE (controller.loadCabinetIr (3, writeIR ("elsewhere/nan.wav", { Signal (10, std::nan ("")) })));
    EXPECT_THAT (warningTitles, ElementsAre ("Cabinet IR Loading Failure", "Cabinet IR Loading Failure"));
    EXPECT_THAT (warningTexts[1], HasSubstr (" holds not-a-number or infinite samples."));

    EXPECT_EQ (irIn (3).getFile(), good);

    // Each failure still switches the slot on and is an undo step, but the folder remembered is the last good one.
    EXPECT_THAT (row.slots, ElementsAre (3, 3));
    EXPECT_TRUE (isOn (3));
    EXPECT_EQ (data.dataFile ("LastIRPath.txt").loadFileAsString(), data.file ("irs").getFullPathName());
    EXPECT_EQ (countUndoSteps(), 4);

    // A ".cwav" file has no header to tell its rate by.
    const auto slowCwav = data.file ("irs/slow.cwav");
    dsp1d::DumpObj container;
    container.setFloatBuffer ("ir", floatRows ({ decayingNoise (100) }));
    container.setDouble ("fs", 999.0);
    container.saveToFile (slowCwav);
    warningTexts = {};
    EXPECT_FALSE (controller.loadCabinetIr (3, slowCwav));
    EXPECT_THAT (warningTexts, ElementsAre (HasSubstr (" has a sample rate of 999 Hz, but a cabinet IR must have one "
                                                       "from 1000 Hz to 1000000 Hz.")));
}

// A session holds no sample louder than +80 dBFS, so neither does a slot: a file that does, as a WAV or a ".cwav" file,
// at the session's rate or at the largest float from 96 kHz, is refused, and the session saved after it comes back
// with the cabinet that played. One as loud as a session holds comes back as it was loaded.
TEST_F (Controller, AFileLouderThanASessionHoldsIsRefusedSoTheSessionComesBackWithTheCabinetThatPlayed)
{
    // Scales the signal so that its peak is exactly top. Full scale is 1.0, so +80 dBFS is 10^(80
    // / 20) = 10000: a peak of 10001 is just over the limit and 10000 is the loudest that is
    // accepted.
    const auto scaledTo = [] (double top, const Signal& ir) { return scaled (top / peak (ir), ir); };
    const auto cwav = [this] (const juce::String& name, const Signal& ir)
    {
        const auto file = data.file ("irs/" + name);
        dsp1d::DumpObj container;
        container.setFloatBuffer ("ir", floatRows ({ ir }));
        container.setDouble ("fs", rate);
        container.saveToFile (file);
        return file;
    };
    // The slot is cleared between saving and restoring, so that whatever is found in it afterwards
    // must have come out of the saved state.
    const auto roundTrip = [this]
    {
        const auto state = stateOf (processor);
        controller.clearCabSlot (3);
        restore (processor, state);
        return std::pair (irIn (3).getFile().getFullPathName().toStdString(), signalOf (irIn (3).getRawView()));
    };

    const auto good = writeIR ("a.wav", { decayingNoise (100) });
    controller.loadCabinetIr (3, good);
    // The path and the samples are kept together: a session that came back with the right name but
    // other samples, or the reverse, would not compare equal.
    const auto played = std::pair (good.getFullPathName().toStdString(), signalOf (irIn (3).getRawView()));

    for (const auto& loud : { writeIR ("loud.wav", { scaledTo (10001, decayingNoise (100)) }),
                              cwav ("loud.cwav", scaledTo (10001, decayingNoise (100))),
                              writeIR ("loudest.wav", { scaledTo (FLT_MAX, decayingNoise (600)) }, 96000.0) })
    {
        warningTexts = {};
        EXPECT_FALSE (controller.loadCabinetIr (3, loud));
        EXPECT_THAT (warningTexts, ElementsAre (HasSubstr (" holds samples louder than +80 dBFS")))
            << loud.getFileName();
        EXPECT_EQ (roundTrip(), played) << loud.getFileName();
    }

    for (const auto& loudest : { writeIR ("top.wav", { scaledTo (10000, decayingNoise (100)) }),
                                 cwav ("top.cwav", scaledTo (10000, decayingNoise (100))) })
    {
        EXPECT_TRUE (controller.loadCabinetIr (3, loudest));
        // Taken from the slot after the load and not from the signal that was written, so the
        // comparison is about the session alone and needs no tolerance for what the file format
        // rounds.
        const auto loaded = std::pair (loudest.getFullPathName().toStdString(), signalOf (irIn (3).getRawView()));
        EXPECT_EQ (roundTrip(), loaded) << loudest.getFileName();
    }
}

// A response at 1 kHz, and the cabinets prepared at a rate that no table resamples it to: slot 3 cannot be shaped
// anew, in the prepare or as its shaping moves, and one line is queued for the editor, however often it fails.
TEST_F (Controller, ASlotThatCannotBeShapedAnewIsNamedOnceAndPlaysOn)
{
    startLinear();
    // Slot index 2 is the "Slot 3" of the message, which counts from one.
    controller.loadCabinetIr (2, writeIR ("a.wav", { decayingNoise (600) }, 1000.0));
    const auto input = stereoNoise (6000);
    settle (processor);
    const auto before = play (processor, input);

    auto& loader = *processor.getIrGroup().getLoader (2);
    {
        // The group is prepared directly, past the processor, so the test has to take the edit
        // lock itself. It is held for this block only and is free again before the processor is
        // asked for its messages.
        const std::scoped_lock edit (processor.getEditLock());
        EXPECT_NO_THROW (processor.getIrGroup().prepare (3e6, 128));
        // Six more attempts to shape the response, none of which may throw. The last value is 0.0
        // for both parameters, since the playback at the end is compared with one made before they
        // were moved.
        for (const double value : { 0.3, 0.5, 0.0 })
            for (const auto param : { er3::GuitarIRLoader::Param::position, er3::GuitarIRLoader::Param::smooth })
                EXPECT_NO_THROW (loader.getParam (param)->setValue (value));
    }
    EXPECT_EQ (processor.takeSlotsKeptAsTheyWere(),
               juce::StringArray ("Slot 3: the response could not be shaped again and plays as it was"));
    // Taking the list empties it, so the same trouble is not reported twice.
    EXPECT_TRUE (processor.takeSlotsKeptAsTheyWere().isEmpty());
    EXPECT_TRUE (processor.takeLostParts().isEmpty());
    EXPECT_THAT (warningTitles, IsEmpty()) << "the editor says it, when it is there";

    // Back at a rate that can be served, the slot must be shaped properly again and sound as it
    // did at first, within 1e-6, with nothing new to report.
    processor.prepareToPlay (rate, 128);
    settle (processor);
    EXPECT_LT (relativeError (play (processor, input).left, before.left), 1e-6);
    EXPECT_TRUE (processor.takeSlotsKeptAsTheyWere().isEmpty());
}

TEST_F (Controller, ClearingEmptiesTheSlotSwitchesItOffAndTellsTheHost)
{
    controller.loadCabinetIr (0, writeIR ("a.wav", { decayingNoise (100) }));
    controller.clearCabSlot (0);
    // Clearing a slot that is already empty is no undo step: the load makes one, and the two
    // clears together add only one more.
    controller.clearCabSlot (0);

    EXPECT_TRUE (irIn (0).isEmpty());
    EXPECT_FALSE (isOn (0));
    EXPECT_EQ (host.gestures, "[10 10] [10 10] [11 11] ");
    EXPECT_EQ (countUndoSteps(), 2);
}

TEST_F (Controller, SavesTheRawIRAlwaysAsWavAndReplacesOnlyTheChosenFile)
{
    const auto ir = decayingNoise (100);
    controller.loadCabinetIr (0, writeIR ("a.wav", { ir }, 96000.0));
    // Shapes the response, so that a save of the shaped IR rather than the raw one would differ
    // from ir below.
    controller.setParamFloat (cabParamIndex (0, SlotParam::position), 0.5);

    // The order matters, as the files pile up. "b.wav" is chosen twice and replaced, because the
    // user named that very file. "b.cwav" has to become a WAV, but "b.wav" exists and was not the
    // one chosen, so it is written as "b(2).wav". The ".2" of "v1.2" is part of the name and is
    // kept, with ".wav" added after it.
    for (const auto& [chosen, written] : { std::pair { "b.wav", "b.wav" },
                                           { "b.wav", "b.wav" },
                                           { "c.cwav", "c.wav" },
                                           { "b.cwav", "b(2).wav" },
                                           { "v1.2", "v1.2.wav" } })
    {
        controller.dumpCabinetIr (0, data.file (chosen));
        // Saving also makes the written file the slot's source, under the name it really got.
        ASSERT_EQ (irIn (0).getFile().getFileName(), written);

        float fileRate = 0.0f;
        EXPECT_LT (maxDifference (signalOf (dsp1d::readWavFile (data.file (written), &fileRate)), ir), 1e-7);
        EXPECT_EQ (fileRate, 96000.0f);
    }

    EXPECT_THAT (warningTitles, IsEmpty());
    Row row;
    controller.addListener (&row);
    // Two ways to fail: slot 1 holds nothing to save, and the other path runs through a file as if
    // it were a folder. Listeners are told of both, but slot 0 keeps the source of its last good
    // save.
    controller.dumpCabinetIr (1, data.file ("empty.wav"));
    controller.dumpCabinetIr (0, data.file ("b.wav/below a file.wav"));
    EXPECT_THAT (warningTitles, ElementsAre ("Cabinet IR Dump Failure", "Cabinet IR Dump Failure"));
    EXPECT_THAT (row.slots, ElementsAre (1, 0));
    EXPECT_FALSE (data.file ("empty.wav").exists());
    EXPECT_EQ (irIn (0).getFile(), data.file ("v1.2.wav"));

    // Into a file that may be written but not read, as in a drop folder: the IR is the file's all the same.
    const auto dropped = data.file ("drop.wav");
    ASSERT_TRUE (dropped.create());
    std::filesystem::permissions (dropped.getFullPathName().toStdString(), std::filesystem::perms::owner_write);
    {
        const ScopedPermissionChecks asAUser;
        controller.dumpCabinetIr (0, dropped);
    }
    // Still the two warnings from before: a file that cannot be read back is not a failed save.
    EXPECT_EQ (warningTitles.size(), 2u);
    std::filesystem::permissions (dropped.getFullPathName().toStdString(), std::filesystem::perms::owner_all);
    EXPECT_EQ (irIn (0).getFile(), dropped);
    EXPECT_FALSE (irIn (0).differsFromSourceFile());
    // The load and the move of the position. None of the saves, good or failed, is an undo step.
    EXPECT_EQ (countUndoSteps(), 2);
}

TEST_F (Controller, AligningDelaysTheEarlierIRInOneUndoStep)
{
    processor.prepareToPlay (rate, 128);
    controller.loadCabinetIr (0, writeIR ("a.wav", { impulse (100, 10) }));
    controller.loadCabinetIr (1, writeIR ("b.wav", { impulse (100, 58) }));
    controller.alignCabinetIrs();

    // The peaks are at samples 10 and 58, and 48 samples at 48000 Hz are 1 ms. The delay goes to
    // slot 0, whose peak comes first. Two loads and the alignment make the three steps.
    EXPECT_NEAR (processor.getIrSlotParam (0, SlotParam::phaseTime)->getValue(), 1.0, 1e-4);
    EXPECT_EQ (countUndoSteps(), 3);
}

TEST_F (Controller, AFactoryResetForgetsEverythingAndIsAnUndoStepOnlyIfAsked)
{
    matchNoises();
    controller.loadCabinetIr (7, writeIR ("a.wav", { decayingNoise (100) }));
    // Slot 0 is on by default, so it is switched off here to let the reset show that it turns it
    // on again.
    controller.setParamBool (cabParamIndex (0, SlotParam::enabled), false);
    controller.resetToFactoryDefault (false);

    EXPECT_TRUE (irIn (7).isEmpty());
    EXPECT_TRUE (isOn (0));
    EXPECT_FALSE (isOn (7));
    EXPECT_FALSE (processor.getEqMatcher().hasSource() || processor.getEqMatcher().hasTarget());

    // The reset without an undo step took no snapshot, so the current one still describes the
    // state before it, and restoring it brings back the cabinet and the matcher's target.
    processor.restoreCurrentSnapshot();
    EXPECT_FALSE (irIn (7).isEmpty());
    EXPECT_TRUE (processor.getEqMatcher().hasTarget());

    controller.resetToFactoryDefault (true);
    // The load, the switch and this second reset. The first reset added nothing.
    EXPECT_EQ (countUndoSteps(), 3);
}
} // namespace
