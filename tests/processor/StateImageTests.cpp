/*
 * Trades state images, presets, clipboard slots and matched states with two Python scripts, in
 * both directions. For reading, a test saves a full setup to the temporary folder, lists the
 * values it expects in a text file or as arguments, and the script has to answer "ok". For
 * writing, the script answers with an empty string and leaves a file that the processor or its
 * preset folders then load. The processor's own getters supply most expected values, and
 * parameters cross as bit patterns so that no text rounding hides a difference.
 */
#include "processor/ProcessorFixture.h"
#include "support/Scripts.h"

#include <bit>

// A reader and writer of state images in Python, written from the format's description alone, checks every entry of
// a real plug-in state and writes one of its own for us to restore.

namespace
{
using namespace test;
using eqmatchui::MatcherParam;
using eqmatchui::Side;

// Gives the 64 bits of the double as a decimal integer, so 1.0 becomes 4607182418800017408. A
// decimal fraction could lose the last digits on its way to the script, and the comparison there
// would no longer be exact.
juce::String bitsOf (double value)
{
    return juce::String (std::bit_cast<juce::uint64> (value));
}

class StateImage : public ProcessorFixture
{
protected:
    /** IRs in three slots, one from a foreign ".cwav" file, both sides of the tone matching, EQ bands, and a back
        state that differs. */
    void makeAFullSetup()
    {
        processor.prepareToPlay (rate, 128);
        controller.loadCabinetIr (1, mono);
        controller.loadCabinetIr (5, stereo);
        ASSERT_EQ (pluginState ({ "cwav", foreignIR.getFullPathName() }), "");
        // The file exists only once the script call above has written it, so the two must stay in
        // this order.
        controller.loadCabinetIr (7, foreignIR);
        ASSERT_EQ (irIn (7).getRawView().rows, 2);
        // The third sample of the second row is -0.5 * 0.99 * 0.99 = -0.49005, worked out in
        // double and rounded to float once, which lets the comparison be exact.
        EXPECT_EQ (irIn (7).getRawView().row (1)[2], (float) (-0.5 * 0.99 * 0.99));
        EXPECT_EQ (irIn (7).getRawSampleRate(), 96000.0);
        matchNoises();

        // Band 7 is marked as used but its enabled switch is left as it was, while band 2 gets
        // both.
        for (const auto* name : { "EQ Band2 Used", "EQ Band2 Enabled", "EQ Band7 Used" })
            set (name, 1);

        set ("EQ Bypass", 0);
        set ("EQ Band2 Gain", -5.0);
        set ("EQ Band7 Freq.", 3000.0);
        processor.pushHistory();
        processor.copyToOtherSlot();
        // Set after the copy to the other slot, so the live state and the back state hold
        // different values here. Set before it, both would be the same and a reader that mixed
        // them up would pass.
        set ("Cab IR5 Pan", 0.3);
        set ("Master Gain", -2.0);
    }

    /** What the Python reader is to find in the state of `instance`: its parameters (the matcher keeps some that the
        host does not see), IR files and matched sides. */
    juce::File writeExpectations (MvlProcessor& instance, const juce::String& name) const
    {
        juce::String text;
        juce::StringArray names;
        const auto describe = [&] (const auto& params, const char* kind)
        {
            // Lines are tab separated. A name is written once and the first list wins, so a
            // matcher parameter that the host sees too is listed as "param" and not again as
            // "module".
            for (const auto& param : params)
                if (!names.contains (param->getName()))
                {
                    names.add (param->getName());
                    text << kind << "\t" << param->getName() << "\t" << bitsOf (param->getNormalised()) << "\n";
                }
        };
        describe (instance.getParams(), "param");
        describe (instance.getEqMatcher().getStateParams(), "module");

        // A slot without a file gets no line at all.
        for (int slot = 0; slot < 8; ++slot)
            if (const auto file = instance.getIrGroup().getLoader (slot)->irProcessorChain().getFile();
                file != juce::File())
                text << "ir\t" << slot << "\t" << file.getFullPathName() << "\n";

        const auto& matcher = instance.getEqMatcher();
        text << "matched\t" << (int) matcher.hasSource() << "\t" << (int) matcher.hasTarget() << "\n";
        text << "rate\t" << rate << "\n";

        const auto file = data.file (name);
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    }

    juce::String pluginState (const juce::StringArray& arguments) const
    {
        return runPythonScript ("tests/processor/fixtures/plugin_state.py", arguments);
    }

    juce::String matchFiles (const juce::StringArray& arguments) const
    {
        return runPythonScript ("tests/processor/fixtures/match_files.py", arguments);
    }

    eqmatchui::PresetFolders& presets = processor.getEqMatchPresets();
    eqmatchui::VMGuts& matchModel = processor.getEqMatchViewModel();
    // These two paths are worked out through `presets`, which must therefore stay declared above
    // them, as members are initialised in the order of their declaration.
    const juce::File reference = presets.referenceController (Side::target).getPresetPath ("Lead");
    const juce::File matched = presets.matchedStateController().getPresetPath ("Song");

    juce::File save (MvlProcessor& instance, const juce::String& name) const
    {
        const auto file = data.file (name);
        const auto image = stateOf (instance);
        EXPECT_TRUE (file.replaceWithData (image.getData(), image.getSize()));
        return file;
    }

    // 44100 Hz differs from the session's 48000 Hz, so a raw rate that was replaced by the
    // session's would show.
    const juce::File mono = writeIR ("mono.wav", { decayingNoise (900) }, 44100.0);
    const juce::File stereo = writeIR ("stereo.wav", { decayingNoise (700, 2), decayingNoise (700, 3) });
    // Only a path: makeAFullSetup() has the script write the file.
    const juce::File foreignIR = data.file ("irs/foreign.cwav");
};

TEST_F (StateImage, AnotherReaderFindsEveryEntryOfARealStateAndPreset)
{
    makeAFullSetup();
    const auto state = save (processor, "state"), preset = data.file ("preset.mvl");
    ASSERT_TRUE (processor.savePresetFile (preset));
    const auto expected = writeExpectations (processor, "expected").getFullPathName();

    EXPECT_EQ (pluginState ({ "check", state.getFullPathName(), expected }), "ok");
    EXPECT_EQ (pluginState ({ "check", preset.getFullPathName(), expected, "preset" }), "ok");
}

TEST_F (StateImage, AnotherReaderFindsASlotInItsClipboardText)
{
    makeAFullSetup();
    const auto text = data.file ("slot.txt");
    ASSERT_TRUE (text.replaceWithText (
        processor.getIrGroup().writeSlotState (5, { er3::SlotParam::mute, er3::SlotParam::solo }).toBase64()));
    juce::StringArray arguments { "check-slot", text.getFullPathName(), stereo.getFullPathName() };

    // The script gets bare values without names, so their position, which follows the numbering of
    // the enum, is all that tells them apart.
    for (int type = 0; type < 20; ++type)
        arguments.add (bitsOf (processor.getIrSlotParam (5, (er3::SlotParam) type)->getNormalised()));

    EXPECT_EQ (pluginState (arguments), "ok");
}

TEST_F (StateImage, AStateWrittenByAnotherProgramRestoresEverything)
{
    makeAFullSetup();
    const auto foreign = data.file ("foreign");
    ASSERT_EQ (pluginState ({ "rewrite", save (processor, "state").getFullPathName(), foreign.getFullPathName() }), "");

    MvlProcessor restored;
    restored.prepareToPlay (rate, 128);
    juce::MemoryBlock image;
    ASSERT_TRUE (foreign.loadFileAsData (image));
    restore (restored, image);

    for (const auto& param : processor.getParams())
    {
        const auto& name = param->getName();
        const auto copy = std::ranges::find (restored.getParams(), name, [] (const auto& p) { return p->getName(); });
        ASSERT_NE (copy, restored.getParams().end()) << name;
        // Two values are expected to differ from the original: Master Gain at 0.25 and IR Data
        // Flag at 1. The others must come back bit for bit, hence no tolerance.
        const double expected = name == "Master Gain" ? 0.25 : name == "IR Data Flag" ? 1.0 : param->getNormalised();
        EXPECT_EQ ((*copy)->getNormalised(), expected) << name;
    }

    for (int slot = 0; slot < 8; ++slot)
    {
        const auto& original = irIn (slot);
        const auto& copy = restored.getIrGroup().getLoader (slot)->irProcessorChain();
        EXPECT_EQ (copy.getFile(), original.getFile()) << slot;
        EXPECT_EQ (copy.getRawSampleRate(), original.getRawSampleRate()) << slot;
        EXPECT_TRUE (dsp1d::ABuffer<float> (copy.getRawView()) == dsp1d::ABuffer<float> (original.getRawView()))
            << slot;
    }

    EXPECT_TRUE (restored.getEqMatcher().hasSource() && restored.getEqMatcher().hasTarget());
    // The restored instance is saved again and put before the reader, with expectations taken from
    // that instance and not from the original.
    EXPECT_EQ (pluginState ({ "check", save (restored, "resaved").getFullPathName(),
                              writeExpectations (restored, "expected").getFullPathName() }),
               "ok");
}
TEST_F (StateImage, AnotherReaderFindsTheMatchedStateAndItsReference)
{
    processor.prepareToPlay (rate, 128);
    matchNoises();
    ASSERT_TRUE (presets.saveReferenceSpectrum (reference, Side::target));
    ASSERT_TRUE (presets.saveMatchedState (matched));

    juce::StringArray arguments { "check", matched.getFullPathName(), reference.getFullPathName(), "Lead.ref_preset",
                                  juce::String (rate) };

    // Sent by position, like the slot's values, so the order matters.
    for (const auto type : { MatcherParam::lowThreshold, MatcherParam::highThreshold, MatcherParam::smooth,
                             MatcherParam::depth, MatcherParam::range })
        arguments.add (bitsOf (matchModel.param (type).getValue()));

    EXPECT_EQ (matchFiles (arguments), "ok");
}

TEST_F (StateImage, AMatchedStateWrittenByAnotherProgramLoads)
{
    processor.prepareToPlay (rate, 128);
    ASSERT_TRUE (presets.saveReferenceSpectrum (reference, Side::target));
    // Clears the choice, so that the check of the current preset further down passes only if
    // loading the matched state sets it.
    presets.referenceController (Side::target).setCurrentPreset ({}, false);
    ASSERT_TRUE (matched.getParentDirectory().createDirectory());
    ASSERT_EQ (matchFiles ({ "write", matched.getFullPathName() }), "");
    ASSERT_TRUE (presets.loadMatchedState (matched));

    Signal target (2049), source (2049);

    for (std::size_t i = 0; i < target.size(); ++i)
    {
        // Two ramps that cross: the target falls from -20 to -40.48 at index 2048, the source
        // climbs from -30 to -19.76. Swapped sides would be 10 apart at index 0, far beyond the
        // tolerance of 0.01.
        target[i] = -20.0 - (double) i / 100.0;
        source[i] = -30.0 + (double) i / 200.0;
    }

    EXPECT_LT (maxDifference (signalOf (matchModel.sideSpectrum (Side::target)), target), 0.01);
    EXPECT_LT (maxDifference (signalOf (matchModel.sideSpectrum (Side::source)), source), 0.01);
    EXPECT_EQ (presets.referenceController (Side::target).getCurrentPreset(), reference);

    const std::pair<MatcherParam, double> params[] { { MatcherParam::lowThreshold, 100.0 },
                                                     { MatcherParam::highThreshold, 8000.0 },
                                                     { MatcherParam::smooth, 0.25 },
                                                     { MatcherParam::depth, 0.5 },
                                                     { MatcherParam::range, 12.0 } };

    // The tolerance is relative: 0.8 for the threshold of 8000, but 0.000025 for the smoothing of
    // 0.25.
    for (const auto& [type, value] : params)
        EXPECT_NEAR (matchModel.param (type).getValue(), value, 1e-4 * value) << (int) type;
}
} // namespace
