/*
 * Checks that a processor's state survives being saved, restored, undone, damaged or taken from
 * files at start-up. Most tests set up the fixture's processor, take an image with `stateOf`, hand
 * it to another `MvlProcessor` through `restore`, and compare either parameter values or the sound
 * played. The later tests work through the fixture's data folder instead: what a new instance does
 * depends on the files it finds there, so these must be in place before the instance is
 * constructed.
 */
#include "app/stores/MvlResTreeCache.h"
#include "processor/ProcessorFixture.h"

#include <random>

namespace
{
using namespace test;
using er3::SlotParam;
using ProcessorState = ProcessorFixture;
using testing::ElementsAre;

TEST_F (ProcessorState, RestoresTheSoundInANewInstanceWithoutTheIRFiles)
{
    // One file is mono with its own rate given and the other has two channels, so the image has to
    // carry both layouts, in slots far apart.
    controller.loadCabinetIr (0, writeIR ("a.wav", { decayingNoise (900) }, 44100.0));
    controller.loadCabinetIr (6, writeIR ("b.wav", { decayingNoise (700, 2), decayingNoise (700, 3) }));
    matchNoises();

    for (const auto* name :
         { "Enable Stereo Mode", "Room Enabled", "Doubler Enable", "EQ Band2 Used", "EQ Band2 Enabled" })
        set (name, 1);

    for (const auto* name : { "X", "Room", "Cab IR0 Position", "Cab IR6 Pan", "Cab IR6 Low", "Nonlinear" })
        set (name, 0.3);

    set ("EQ Bypass", 0);
    set ("EQ Band2 Gain", -5.0);
    const auto image = stateOf (processor);
    // Deleted after the image is taken and before the second instance exists, so the IRs can come
    // only from the image itself. A failed deletion ends the test, since the comparison would then
    // prove nothing.
    ASSERT_TRUE (data.file ("irs").deleteRecursively());

    MvlProcessor restored;
    restore (restored, image);

    // Both instances go through the same steps with the same input, so a difference in the output
    // comes from their state.
    const auto soundOf = [] (MvlProcessor& instance)
    {
        instance.prepareToPlay (rate, 128);
        settle (instance);
        return play (instance, stereoNoise (9600));
    };

    const auto expected = soundOf (processor);
    // Two silent outputs would match as well, so the reference must first be shown to make a
    // sound.
    EXPECT_GT (rms (expected.left), 0.01);
    EXPECT_LT (maxDifference (soundOf (restored), expected), 1e-6);
}

TEST_F (ProcessorState, RestoresEveryHostParameter)
{
    // The fixed seed makes a failing run repeat with the same values.
    std::mt19937 random (3);

    for (const auto& param : processor.getParams())
        param->setNormalised (std::uniform_real_distribution<double>() (random));

    MvlProcessor restored;
    restore (restored, stateOf (processor));

    for (int index = 0; index < numHostParams; ++index)
    {
        const auto param = restored.getParam (index);
        // Compared with what the first instance reports, not with the number drawn, so a parameter
        // that rounds its input still passes. The equality is exact: saving may not cost a single
        // bit.
        EXPECT_EQ (param->getNormalised(), processor.getParam (index)->getNormalised()) << param->getName();
    }
}

TEST_F (ProcessorState, ASessionThatPassesThroughAnotherRateKeepsItsToneMatchingSpectra)
{
    processor.prepareToPlay (rate, 128);
    matchNoises();
    auto image = stateOf (processor);

    // The image is replaced in each round, so errors add up: the first session restores the
    // original at twice the rate and saves it again, and the second restores that copy at the
    // original rate. Spectra are compared only there, where the bins of both sides stand for the
    // same frequencies.
    for (const double sessionRate : { 2.0 * rate, rate })
    {
        MvlProcessor session;
        session.prepareToPlay (sessionRate, 128);
        restore (session, image);
        image = stateOf (session);

        if (sessionRate == rate)
        {
            const auto& restored = session.getEqMatcher();
            const auto source = restored.getSourceSpectrum(), target = restored.getTargetSpectrum();
            const auto originalSource = processor.getEqMatcher().getSourceSpectrum();
            const auto originalTarget = processor.getEqMatcher().getTargetSpectrum();
            int worstBin = 0;
            double worst = 0.0;

            // Looks through the first channel of both spectra for the largest error and keeps its
            // bin for the failure message.
            for (int bin = 0; bin < er3::EQMatcher::numBins; ++bin)
                for (const auto error :
                     { source[0][bin] - originalSource[0][bin], target[0][bin] - originalTarget[0][bin] })
                    if (std::abs (error) > worst)
                        worst = std::abs (error), worstBin = bin;

            EXPECT_LE (worst, 0.05) << "at bin " << worstBin;
        }
    }
}

TEST_F (ProcessorState, RestoresTheBandsPlacementAndDynamicsThatTheHostDoesNotSee)
{
    const auto& band = processor.getEqViewModel().kernel().getBand (2);
    band.getParam (dsp1d::BandListIndex::stereoPlacement)->setIndex (dsp1d::ChannelMode::mid);
    band.getParam (dsp1d::BandParamId::dynamicOn)->setBool (true);
    band.getParam (dsp1d::BandParamId::threshold)->setValue (-30.0);

    MvlProcessor restored;
    restore (restored, stateOf (processor));

    // Walks through the band's whole parameter list, not just the three changed above, and pairs
    // entries by name, so the order of the two lists does not matter.
    for (const auto& param : restored.getEqViewModel().kernel().getBand (2).getParamList())
    {
        const auto& name = param->getName();
        const auto& original = *std::ranges::find (band.getParamList(), name, &dsp1d::AParam::getName);
        EXPECT_EQ (param->getNormalised(), original->getNormalised()) << name;
    }

    // The band's extra settings travel in the state without adding to the parameters that the host
    // is shown.
    EXPECT_EQ (restored.getParameters().size(), (std::size_t) numHostParams);
}

TEST_F (ProcessorState, FlatEntriesSetNeitherSlotsNorMatcherAndMistypedExtrasAreIgnored)
{
    // The names mix two that must take effect with slot and matcher entries that must not, and
    // "cabinets" and "eq-match" hold a plain number. 0.125 is exact in binary, so the `==` below
    // finds precisely the parameters that took it, as a normalised value.
    dsp1d::DumpObj state;

    for (const auto* name :
         { "Master Gain", "Cab IR0 Gain", "X", "EQMatch Depth", "EQ Band1 Q", "cabinets", "eq-match" })
        state.setDouble (name, 0.125);

    state.setDumpObj ("eq-match-ctrl", dsp1d::DumpObj());
    processor.setState (state, true, false);
    EXPECT_TRUE (processor.canUndo());
    std::vector<std::string> changed;

    for (const auto& param : processor.getParams())
        if (param->getNormalised() == 0.125)
            changed.push_back (param->getName().toStdString());

    // `ElementsAre` also checks the order, which is that of `getParams`. Another parameter resting
    // at 0.125 would fail the test too.
    EXPECT_THAT (changed, ElementsAre ("Master Gain", "EQ Band1 Q"));
}

TEST_F (ProcessorState, UndoOfTheFirstLoadBringsBackThePassThrough)
{
    const auto ir = decayingNoise (500);
    const auto input = stereoNoise (2000);
    // With the nonlinear stage off the output can be predicted: the input itself without an IR,
    // and a plain convolution with one.
    controller.setParamBool (nonlinearEnableParamIndex, false);
    startLinear();
    controller.loadCabinetIr (0, writeIR ("a.wav", { ir }));
    // Runs the loaded IR before the undo, so the undo has to take it out of a processor that is
    // already playing; the output is not needed.
    play (processor, input);

    ASSERT_TRUE (processor.undo());
    settle (processor);
    EXPECT_LE (maxDifference (play (processor, input), input), 1e-12);

    ASSERT_TRUE (processor.redo());
    settle (processor);
    EXPECT_LT (relativeError (play (processor, input).left, convolve (input.left, normalised (ir))), 1e-4);
}

TEST_F (ProcessorState, SurvivesDamagedImages)
{
    controller.loadCabinetIr (0, writeIR ("a.wav", { decayingNoise (500) }));
    startLinear();
    const auto image = stateOf (processor);
    const auto input = stereoNoise (2000);
    const auto expected = play (processor, input);
    std::mt19937 random (1);

    for (int round = 0; round < 60; ++round)
    {
        auto damaged = image;

        // Every third round, 20 of the 60, cuts the image to between 0 and size - 1 bytes, so at
        // least one byte is lost and an empty image is possible. The other 40 flip one bit: `%`
        // binds tighter than `<<`, so the shift is 0 to 7.
        if (round % 3 == 0)
            damaged.setSize (random() % image.getSize());
        else
            damaged[random() % image.getSize()] ^= (char) (1 << random() % 8);

        // The same processor takes every damaged image, so harm done by one can carry over to the
        // comparison after the loop.
        restore (processor, damaged);
    }

    settle (processor);
    EXPECT_LT (maxDifference (play (processor, input), expected), 1e-6);
}

TEST_F (ProcessorState, TheFirstInstanceWritesTheDefaultPresetAndLaterOnesStartFromIt)
{
    const auto file = data.dataFile ("presets/default.mvl");
    // The fixture's own processor has already been constructed, and that alone must have written
    // the file.
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_FALSE (dsp1d::DumpObj (file).containsKey ("BackState"));

    set ("Master Gain", -3.0);
    controller.loadCabinetIr (2, writeIR ("a.wav", { decayingNoise (500) }));
    ASSERT_TRUE (processor.savePresetFile (file));

    MvlProcessor later;
    EXPECT_FALSE (later.canUndo());
    // The values are read after the swap, so the other setting must have started from the preset
    // too, not just the active one.
    later.swapAB();
    EXPECT_NEAR (later.getParam (masterGainParamIndex)->getValue(), -3.0, 1e-9);
    EXPECT_EQ (later.getIrGroup().getLoader (2)->irProcessorChain().getRawView().length, 500);

    // Going back to the factory's defaults leaves the live settings alone.
    ASSERT_TRUE (later.saveFactoryDefaultPreset());
    EXPECT_NEAR (later.getParam (masterGainParamIndex)->getValue(), -3.0, 1e-9);

    // So does losing the file; either way the next instance starts as the very first one did.
    for (const bool deleteFirst : { false, true })
    {
        // The first round starts from the factory preset just saved, the second from no file at
        // all, which the constructor must write anew.
        if (deleteFirst)
        {
            ASSERT_TRUE (file.deleteFile());
        }

        MvlProcessor fresh;
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_EQ (fresh.getParam (masterGainParamIndex)->getValue(), 0.0);
        EXPECT_TRUE (fresh.getIrGroup().getLoader (2)->irProcessorChain().isEmpty());
    }
}

TEST_F (ProcessorState, ADamagedDefaultPresetIsKeptAndTheFirstEditCanBeUndone)
{
    const auto file = data.dataFile ("presets/default.mvl");
    ASSERT_TRUE (file.replaceWithText ("damaged"));

    MvlProcessor later;
    later.getController().setParamBool (bypassParamIndex, true);
    // There was no readable preset to start from, yet the state before the first edit must be
    // there to go back to.
    EXPECT_TRUE (later.undo());
    EXPECT_FALSE (later.getParam (bypassParamIndex)->isOn());
    EXPECT_EQ (file.loadFileAsString(), "damaged");
}

// Lays out a factory IR folder with its tag files and reads back what an import made of it. The
// fixture's processor is constructed before `install` runs, so a test needs a further
// `MvlProcessor` to see the folder.
class FactoryImport : public ProcessorFixture
{
protected:
    void install (const juce::String& pathTags)
    {
        // `create` makes missing parent folders too, so this also provides the folder that the
        // JSON files go into. A failed assertion leaves `install` but not the calling test.
        for (const auto* name : { "a.wav", "sub/b.wav" })
            ASSERT_TRUE (factory.getChildFile (name).create());

        // One id is a number and the other a string, and the colours come in two notations, so the
        // import has to read both forms.
        factory.getChildFile ("TagsConfig.json")
            .replaceWithText (R"({"tags": [{"id": 70, "name": "Dark", "color": "ff102030"},
                                           {"id": "80", "name": "Mine", "color": "1,2,3"}]})");
        factory.getChildFile ("ResTreeConfig.json").replaceWithText (R"({"pathTags": )" + pathTags + "}");
    }

    // Compares by name, because an imported tag need not keep the id it has in the JSON.
    std::vector<std::string> tagsOf (const juce::String& name)
    {
        std::vector<std::string> names;

        for (const int id : folders->getTagsOfPath (factory.getChildFile (name).getFullPathName()))
            names.push_back (tags->getTag (id).name.toStdString());

        return names;
    }

    const juce::File factory = data.dataFile ("Factory"), marker = data.dataFile ("init_factory_ir_flag");
    MvlTagsManager::User tags;
    MvlResTreeManager::User folders;
};

TEST_F (FactoryImport, WaitsForTheFolderThenListsAndTagsItOnce)
{
    EXPECT_FALSE (marker.exists());
    // The user already has a tag with the name that the import brings along as id 80.
    tags->addTag ("Mine", juce::Colours::red);
    install (R"([{"path": "a.wav", "tags": ["70", "99"]}, {"path": "sub/b.wav", "tags": ["70", "80"]}])");

    MvlProcessor second;
    EXPECT_EQ (folders->getPaths(), juce::StringArray (factory.getFullPathName()));
    // Id 99 is not defined in the tags file, so it is dropped and "Dark" remains.
    EXPECT_THAT (tagsOf ("a.wav"), ElementsAre ("Dark"));
    EXPECT_THAT (tagsOf ("sub/b.wav"), testing::UnorderedElementsAre ("Dark", "Mine"));
    EXPECT_EQ (MvlResTreeCache::User()->getNodeTable().size(), 1u);

    for (const auto* name : { "init_factory_ir_flag", "TagsConfig.json", "ResTreeConfig.json", "ResTreeCache.data" })
        EXPECT_TRUE (data.dataFile (name).existsAsFile()) << name;

    // The factory files are still on disk, but a folder that the user has removed must not come
    // back with the next instance.
    folders->removePath (factory.getFullPathName());
    MvlProcessor third;
    EXPECT_TRUE (folders->getPaths().isEmpty());
}

TEST_F (FactoryImport, AMalformedElementEndsOnlyTheTagging)
{
    // The second element gives its tag as a number instead of a string. The file before it keeps
    // its tag, the one after it gets none, and the marker is written all the same.
    install (
        R"([{"path": "a.wav", "tags": ["70"]}, {"path": "x", "tags": [70]}, {"path": "sub/b.wav", "tags": ["70"]}])");

    MvlProcessor second;
    EXPECT_THAT (tagsOf ("a.wav"), ElementsAre ("Dark"));
    EXPECT_THAT (tagsOf ("sub/b.wav"), testing::IsEmpty());
    EXPECT_TRUE (marker.existsAsFile());
}
} // namespace
