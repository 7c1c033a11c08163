/*
 * Drives the tone matcher of a complete processor the way its editor does, by gestures, captures,
 * dropped files and presets, and checks what it then holds. Changes go in through the preset
 * folders or the host's parameters; results are read back through the view model, the names in the
 * lists, the saved state and the count of undo steps. Edits take effect at once, whereas curves
 * are worked out in the background, so those checks pump messages until the result arrives.
 * Refused files and failed saves are judged by comparing the whole state with one taken before.
 */
#include "eqmodel/match/MatchFiles.h"
#include "processor/ProcessorFixture.h"
#include "support/MessagePump.h"

#include <future>

using namespace test;
using namespace eqmatchui;
using dsp1d::ABuffer;
using dsp1d::DumpObj;

namespace
{
// A transform of 4096 samples gives 4096 / 2 + 1 levels, from 0 Hz to half the rate with both ends
// counted.
constexpr int numBins = 2049;

// The members below are initialised in the order they are declared: the file paths come from the
// lists, and the lists from the processor's presets, so moving a path above its list would read a
// reference not yet bound.
class ToneMatching : public ProcessorFixture
{
protected:
    ToneMatching() { startLinear(); }

    double valueOf (MatcherParam type) const { return viewModel.param (type).getValue(); }
    Signal spectrumOf (Side side) const { return signalOf (viewModel.sideSpectrum (side)); }

    static std::string nameIn (const agui::PresetController& list)
    {
        return list.getCurrentPreset().getFileNameWithoutExtension().toStdString();
    }

    /** Counts the undo steps too, so it can be asked only once. */
    void expectUnchangedSince (const juce::MemoryBlock& state)
    {
        EXPECT_TRUE (stateOf (processor) == state);
        EXPECT_EQ (countUndoSteps(), 0);
    }

    VMGuts& viewModel = processor.getEqMatchViewModel();
    PresetFolders& presets = processor.getEqMatchPresets();
    agui::PresetController& targetList = presets.referenceController (Side::target);
    const juce::File referenceFile = targetList.getPresetPath ("Lead");
    const juce::File stateFile = presets.matchedStateController().getPresetPath ("Song");
};
} // namespace

TEST_F (ToneMatching, ThresholdsStayAnOctaveApartAndWithinTheAudibleRange)
{
    // Each step starts from what the one before stored. Low asks for 5000 and stops at 3000, an
    // octave below a high of 6000; the third step leaves low at 200, so the last one, asking for
    // 100, stops high at 400.
    constexpr auto low = MatcherParam::lowThreshold, high = MatcherParam::highThreshold;
    const std::tuple<MatcherParam, double, double> steps[] {
        { low, 5000, 3000 }, { low, 10, 20 }, { low, 200, 200 }, { high, 30000, 22050 }, { high, 100, 400 }
    };

    for (const auto& [type, wanted, stored] : steps)
    {
        presets.setThresholdInGesture (type, wanted);
        EXPECT_NEAR (valueOf (type), stored, 0.01);
    }

    // High is at 400 already and 50 is held to 400 again, so nothing moves. The five steps counted
    // are those of the table.
    presets.setThresholdInGesture (high, 50.0);
    presets.setThresholdInGesture (MatcherParam::range, 30.0);
    EXPECT_EQ (countUndoSteps(), 5) << "an edit that changes nothing is no step";
}

TEST_F (ToneMatching, AGestureIsOneStepAndOnlyItsOwnControlFinishesIt)
{
    // Beginning a second gesture ends the first, so depth has none left when its late finish
    // arrives. That finish must not close the threshold's gesture, which still has to take 200.
    presets.beginParamGesture (MatcherParam::depth).setNormalised (0.1);
    presets.beginParamGesture (MatcherParam::lowThreshold).setThreshold (100.0);

    EXPECT_EQ (presets.currentParamGesture (MatcherParam::depth), nullptr);
    presets.finishParamGesture (MatcherParam::depth);
    ASSERT_NE (presets.currentParamGesture (MatcherParam::lowThreshold), nullptr);
    presets.currentParamGesture (MatcherParam::lowThreshold)->setThreshold (200.0);
    presets.finishParamGesture (MatcherParam::lowThreshold);

    // The flag is read when the gesture finishes: 300 is given up for the 200 from before, and no
    // step is added. The two steps are the depth's and the threshold's, whose 100 and 200 count as
    // one.
    auto& cancelled = presets.beginParamGesture (MatcherParam::lowThreshold);
    cancelled.setThreshold (300.0);
    cancelled.cancelled = true;
    presets.finishParamGesture();

    EXPECT_NEAR (valueOf (MatcherParam::lowThreshold), 200.0, 0.01);
    EXPECT_EQ (countUndoSteps(), 2);
}

TEST_F (ToneMatching, TheListsNameWhatEachSideHoldsThroughUndoAndSavedState)
{
    set ("EQMatch Enabled", 1);
    presets.setCaptureState (CaptureState::target, Side::target);
    play (processor, { noise (8192), noise (8192) });
    presets.setCaptureState (CaptureState::idle, Side::target);
    EXPECT_EQ (nameIn (targetList), "(Captured)");
    EXPECT_EQ (nameIn (presets.referenceController (Side::source)), "(empty)");

    // The name has to travel in the saved state, as no file stands behind a capture from which it
    // could be found again.
    MvlProcessor other;
    restore (other, stateOf (processor));
    EXPECT_EQ (nameIn (other.getEqMatchPresets().referenceController (Side::target)), "(Captured)");

    presets.clearSide (Side::target);
    EXPECT_FALSE (viewModel.hasData (Side::target));
    EXPECT_EQ (nameIn (targetList), "(empty)");

    processor.undo();
    EXPECT_TRUE (viewModel.hasData (Side::target));
    EXPECT_EQ (nameIn (targetList), "(Captured)");
}

TEST_F (ToneMatching, AReferenceIsAMonoFloatWavFileThatLoadsBack)
{
    matchNoises();
    const auto saved = spectrumOf (Side::target);
    ASSERT_TRUE (presets.saveReferenceSpectrum (referenceFile, Side::target));
    EXPECT_EQ (referenceFile, data.dataFile ("ref_presets/Lead.ref_preset"));

    // An outside program reads the file, since a mistake shared by the saving and the loading code
    // would cancel out in the round trip below. The samples are levels, one for each bin, hence
    // 2049 of them. The test needs soxi on the search path.
    juce::ChildProcess soxi;
    ASSERT_TRUE (soxi.start (juce::StringArray { "soxi", referenceFile.getFullPathName() }));
    EXPECT_THAT (soxi.readAllProcessOutput().toStdString(),
                 testing::ContainsRegex ("Channels +: 1\n.*: 48000\n.* 2049 samples.*32-bit Floating Point"));

    // Without the clearing, a load that did nothing would still find the saved spectrum in place.
    presets.clearSide (Side::target);
    ASSERT_TRUE (presets.loadReferenceSpectrumFile (referenceFile, Side::target));
    EXPECT_LT (maxDifference (spectrumOf (Side::target), saved), 0.01);

    processor.undo();
    processor.redo();
    EXPECT_TRUE (viewModel.hasData (Side::target));
    EXPECT_EQ (nameIn (targetList), "Lead");
    EXPECT_EQ (nameIn (presets.matchedStateController()), "--");
}

TEST_F (ToneMatching, ADroppedWavFileIsAnalysedAndAReferenceInstalled)
{
    constexpr int toneBin = 100;
    // The tone sits exactly on a bin, at 48 kHz on 100 * 48000 / 4096 = 1171.875 Hz, so the
    // highest level cannot fall to a neighbour. The capital extension must be recognised too.
    presets.loadDroppedFile (Side::target, writeIR ("Take.WAV", { sine (16384, rate * toneBin / 4096, rate) }));
    const auto analysed = spectrumOf (Side::target);
    EXPECT_EQ (std::ranges::max_element (analysed) - analysed.begin(), toneBin);
    EXPECT_EQ (nameIn (targetList), "Take");

    // The samples of a reference are taken as levels as they stand; analysed as sound, a constant
    // would not give -20 in every bin.
    presets.loadDroppedFile (Side::target, writeIR ("Flat.ref_preset", { Signal (numBins, -20.0) }));
    EXPECT_THAT (spectrumOf (Side::target), testing::Each (testing::DoubleNear (-20.0, 0.01)));
    EXPECT_EQ (countUndoSteps(), 2);
}

TEST_F (ToneMatching, ABadReferenceChangesNothing)
{
    matchNoises();
    const auto before = stateOf (processor);

    // The other bins keep a level that loads, so a refusal can only come from the one that is
    // changed.
    const auto withLevel = [] (double db)
    {
        Signal levels (numBins, -20.0);
        levels[1000] = db;
        return levels;
    };

    // In a WAV file the sample rate lies 12 bytes after the start of the "fmt " mark: 4 for the
    // mark, 4 for the chunk's size, 2 for the format and 2 for the channels. Its four bytes are
    // zeroed and the rest stays whole.
    const auto zeroRate = writeIR ("zero rate.ref_preset", { withLevel (0.0) });
    juce::MemoryBlock bytes;
    zeroRate.loadFileAsData (bytes);
    const auto format = std::string_view (bytes.begin(), bytes.getSize()).find ("fmt ");
    std::fill_n (bytes.begin() + format + 12, 4, 0);
    zeroRate.replaceWithData (bytes.getData(), bytes.getSize());

    data.file ("text.ref_preset").replaceWithText ("Not a spectrum");

    for (const auto& file :
         { writeIR ("short.ref_preset", { Signal (numBins - 1, -20.0) }),
           writeIR ("long.ref_preset", { Signal (numBins + 1, -20.0) }),
           writeIR ("nan.ref_preset", { withLevel (std::nan ("")) }),
           writeIR ("loud.ref_preset", { withLevel (1000.0) }), writeIR ("silent.wav", { Signal (8192) }), zeroRate,
           data.file ("text.ref_preset"), data.file ("missing.ref_preset") })
    {
        // Each file is tried both ways, as a drop may take another path by its extension. The
        // drop's outcome shows only in the state and the undo count compared at the end.
        EXPECT_FALSE (presets.loadReferenceSpectrumFile (file, Side::target)) << file.getFileName();
        presets.loadDroppedFile (Side::target, file);
    }

    expectUnchangedSince (before);
}

TEST_F (ToneMatching, AMatchedStateBringsBackSpectraSettingsAndTheReferencesName)
{
    matchNoises();
    // Saving also gives the target side the name "Lead", which the matched state has to bring
    // back.
    presets.saveReferenceSpectrum (referenceFile, Side::target);
    const auto source = spectrumOf (Side::source), target = spectrumOf (Side::target);
    ASSERT_TRUE (presets.saveMatchedState (stateFile));
    EXPECT_EQ (stateFile, data.dataFile ("tone_matching_presets/Song.tone_maching_preset"));

    // Five doubles of 8 bytes. The second is the high threshold and the fourth the depth, as the
    // checks after the load confirm. The stream reads the bytes in place, so they must outlive it.
    const auto params = DumpObj (stateFile).get<miniwl::ByteArray> ("Params");
    ASSERT_EQ (params.size(), 40);
    juce::MemoryInputStream littleEndian (params.data(), 40, false);

    for (const double value : { 80.0, 6000.0, 0.5, 0.9, 18.0 })
        EXPECT_NEAR (littleEndian.readDouble(), value, 0.001);

    for (const auto side : bothSides)
        presets.clearSide (side);

    // Both settings move away from the saved 0.9 and 6000, so that only the load can restore them.
    set ("EQMatch Depth", 0.2);
    set ("EQMatch High Thr.", 1000.0);
    ASSERT_TRUE (presets.loadMatchedState (stateFile));

    EXPECT_LT (maxDifference (spectrumOf (Side::source), source), 0.01);
    EXPECT_LT (maxDifference (spectrumOf (Side::target), target), 0.01);
    EXPECT_NEAR (valueOf (MatcherParam::depth), 0.9, 1e-6);
    EXPECT_NEAR (valueOf (MatcherParam::highThreshold), 6000.0, 0.01);
    EXPECT_EQ (nameIn (targetList), "Lead");
}

TEST_F (ToneMatching, AStateSavedWithAnEmptySideComesBackNeutral)
{
    matchNoises();
    presets.clearSide (Side::source);
    ASSERT_TRUE (presets.saveMatchedState (stateFile));

    // Both sides are filled again, so the load itself must empty the source and not merely leave
    // it alone.
    matchNoises();
    ASSERT_TRUE (presets.loadMatchedState (stateFile));
    EXPECT_TRUE (viewModel.hasData (Side::target));
    EXPECT_FALSE (viewModel.hasData (Side::source));
    EXPECT_TRUE (pumpUntil ([&] { return peak (signalOf (viewModel.matcher().getMatchCurve())) == 0.0; }));
}

TEST_F (ToneMatching, ABadMatchedStateOrAFailedSaveChangesNothing)
{
    const StoredSpectrum flat { ABuffer<float> (1, numBins), rate };
    // These settings differ from those in use, so a load that applied some of them before refusing
    // the file would show in the state.
    MatchedState { flat, flat, { 100.0, 1000.0, 0.1, 0.2, 3.0 }, {} }.writeTo (stateFile);
    const DumpObj good (stateFile);

    matchNoises();
    const auto before = stateOf (processor);
    const double notNumbers[5] { 100.0, std::nan ("") };

    const std::function<void (DumpObj&)> faults[] {
        [] (DumpObj& image) { image = {}; },
        [] (DumpObj& image) { image.set ("Fs", 48000.0f); },
        [] (DumpObj& image) { image.set ("Fs", 0.0); },
        [] (DumpObj& image) { image.set ("Fs", 1e-100); },
        [] (DumpObj& image) { image.setString ("Target_Preset", "{ \"preset_file\": "); },
        [] (DumpObj& image) { image.setFloatBuffer ("Source_Spectrum", ABuffer<float> (1, 100)); },
        [&] (DumpObj& image) {
            // Eight bytes hold just the valid 100.0, so the length is the only fault here; with
            // all 40 bytes, the length is right and the second value is not a number.
            image.setByteArray ("Params", { notNumbers, 8 });
        },
        [&] (DumpObj& image) {
            image.setByteArray ("Params", { notNumbers, 40 });
        },
    };

    for (const auto& spoil : faults)
    {
        // A fresh copy each time keeps the faults from piling up.
        auto image = good;
        spoil (image);
        image.saveToFile (stateFile);
        // The difference of the addresses is the fault's index in the table, which holds only
        // while the loop variable is a reference.
        EXPECT_FALSE (presets.loadMatchedState (stateFile)) << &spoil - faults;
    }

    // A path below an ordinary file cannot be created, so both saves must fail.
    const auto belowAFile = stateFile.getChildFile ("impossible");
    EXPECT_FALSE (presets.saveMatchedState (belowAFile));
    EXPECT_FALSE (presets.saveReferenceSpectrum (belowAFile, Side::target));
    expectUnchangedSince (before);

    // The unspoiled image loads, which shows that the refusals came from the faults. This changes
    // the state, so it has to follow the comparison.
    good.saveToFile (stateFile);
    EXPECT_TRUE (presets.loadMatchedState (stateFile));
}

TEST_F (ToneMatching, TheCurvesFollowTheMatcherAndPaintingNeverWaitsForThem)
{
    viewModel.setMargins (1473, 20, 20);
    const int seen = viewModel.sideChangeCounter (Side::target);
    presets.loadReferenceSpectrumFile (writeIR ("Flat.ref_preset", { Signal (numBins, -20.0) }), Side::target);

    VMGuts::Points points {};
    const auto copy = [&] { return viewModel.tryCopySideCurve (Side::target, points); };
    // The copy may fail while the curve is being worked out, so it is tried until it holds the new
    // level.
    ASSERT_TRUE (pumpUntil ([&] { return copy() && std::abs (points[500] + 20.0f) < 0.01f; }));
    EXPECT_EQ (points.back(), -1000.0f);
    EXPECT_NE (viewModel.sideChangeCounter (Side::target), seen);

    // The copy runs on another thread because JUCE's lock lets the thread that writes read as
    // well. If the copy waited for the lock, get() would never return, as the lock is held to the
    // end of the test.
    const juce::ScopedWriteLock busy (processor.getViewModel().getLock());
    EXPECT_FALSE (std::async (std::launch::async, copy).get());
}

TEST_F (ToneMatching, TheAnalyserHearsTheMatcherOnlyWhileItIsOn)
{
    const float hz = 1000.0f;
    auto& analyser = viewModel.spectrumKernel();
    analyser.setDisplayFrequencies (&hz, 1);
    analyser.enable();

    const auto levelOfTone = [&]
    {
        ABuffer<float> levels;

        // Ten rounds of 0.1 s at 48 kHz, with messages pumped between them, give the analyser time
        // to follow; the level of the last round counts.
        for (int frame = 0; frame < 10; ++frame)
        {
            play (processor, { sine (4800, hz, rate), sine (4800, hz, rate) });
            pumpFor (std::chrono::milliseconds (10));
            analyser.getSpectrum (levels);
        }

        return levels[0][0];
    };

    // This has to be measured before the matcher is switched on, as afterwards the analyser would
    // already have heard the tone.
    EXPECT_LT (levelOfTone(), -VMGuts::spectrumRangeDb);
    set ("EQMatch Enabled", 1);
    EXPECT_GT (levelOfTone(), -60.0f);
}
