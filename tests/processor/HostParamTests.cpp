/*
 * Checks the plug-in's parameters as a host meets them: how each maps, shows and reads back its
 * value, the order they come in, what a lookup gives for one that is hidden or does not exist, and
 * how a new instance starts. The mapping is not judged here: `describe` turns a parameter into a
 * line of tab-separated text, the first test gathers the lines in a file, and a Python script
 * reads that file and answers "ok". The other tests compare with values written out in place.
 */
#include "framework/params/AParamHelper.h"
#include "processor/ProcessorFixture.h"
#include "support/Folders.h"

#include <sstream>

namespace
{
using namespace test;
using HostParams = ProcessorFixture;
using er3::GroupParam;
using er3::SlotParam;
using MatchParam = er3::EQMatcher::Param;

/** One line per parameter for fixtures/check_params.py: what the host and the editor are told of it. */
std::string describe (const juce::String& index, const dsp1d::AParam& param)
{
    // A parameter with no host side is read through its info instead, so both kinds fill the same
    // columns: 10 at first, then 4 for each of 7 points. Host parameters add 4 flags, which makes
    // 42 columns against 38.
    const auto& info = *param.getInfo();
    const auto* host = param.getHostParameter();
    std::ostringstream line;
    // With 17 significant digits a double comes back from its text exactly.
    line.precision (17);

    // The host's side takes a float, so 0.04 reaches it rounded, while the info gets the full
    // double.
    const auto hostText = [&] (double normalised)
    { return host ? host->getText ((float) normalised, 1024) : info.normalisedToTextWithUnit (normalised); };
    const auto hostNumber = [&] (const juce::String& text)
    { return host ? (double) host->getValueForText (text) : info.textToNormalised (text); };

    const double defaultNormalised = param.getDefaultNormalised();
    line << index << '\t' << param.getName() << '\t' << (host ? host->getLabel() : juce::String ("-")) << '\t'
         << (host ? host->getNumSteps() : param.getNumSteps()) << '\t' << (host ? host->isDiscrete() : info.isChoice())
         << '\t' << (host ? host->isBoolean() : info.getNumLabels() == 2) << '\t'
         << (host ? (double) host->getDefaultValue() : defaultNormalised) << '\t'
         << info.normalisedToReal (defaultNormalised) << '\t'
         << info.getTextWithUnit (info.normalisedToReal (defaultNormalised)) << '\t' << param.getNormalised();

    for (const double normalised : { 0.0, 0.04, 0.25, 0.5, 0.75, 0.96, 1.0 })
    {
        const auto text = hostText (normalised);
        const double real = info.normalisedToReal (normalised);
        // The shown text is read back to a normalised number, and the text offered for editing to
        // a real one, so a text that its own parser misreads shows up in the file.
        line << '\t' << real << '\t' << text << '\t' << hostNumber (text) << '\t'
             << info.textToValue (info.getDisplayText (real).editText);
    }

    if (host)
        line << '\t' << host->isOrientationInverted() << '\t' << host->isAutomatable() << '\t'
             << host->isMetaParameter() << '\t' << (int) host->getCategory();

    line << '\n';
    return line.str();
}

TEST_F (HostParams, EveryParameterMapsShowsAndReadsItsValueAsItsKindSays)
{
    std::string lines;

    for (int index = 0; index < (int) processor.getParameters().size(); ++index)
        lines += describe (juce::String (index), *processor.getParam (index));

    // Parameters that are saved, or used, without the host seeing them; the label column shows that.
    for (const auto& hidden :
         { processor.getEqViewModel().kernel().makeupLengthFlag, processor.getEqMatchParam (MatchParam::linearPhase),
           processor.getIrSlotParam (0, SlotParam::bypass) })
        lines += describe ("-", *hidden);

    // Starts at 1 because parameter 0, the EQ's bypass, is among the host's and so already
    // described above.
    for (int id = 1; id < dsp1d::ZEQKernel::numParamIds; ++id)
        lines += describe ("-", *processor.getEqParam (id));

    for (const auto& bandParam : processor.getEqViewModel().kernel().getBand (0).getParamList())
        if (bandParam->getHostParameter() == nullptr)
            lines += describe ("-", *bandParam);

    // "Slope" maps, shows and reads by the band's current type.
    for (const auto& [band, type] : { std::pair { 1, 9 }, { 2, 0 }, { 3, 4 }, { 4, 11 }, { 5, 50 } })
    {
        // The type has to be set before the slope is described. The index stays "-" although the
        // host sees these slopes, which sets the lines apart from those of the first loop.
        processor.getParam (eqBandParamIndex (band, dsp1d::BandListIndex::type))->setIndex (type);
        lines += describe ("-", *processor.getParam (eqBandParamIndex (band, dsp1d::BandListIndex::slope)));
    }

    const auto file = data.file ("params.tsv");
    file.replaceWithText (lines);

    juce::ChildProcess python;
    ASSERT_TRUE (python.start (juce::StringArray {
        "python3", juce::String (sourcePath ("tests/processor/fixtures/check_params.py")), file.getFullPathName() }));
    // The child's error output is captured along with its normal output, so a script that stops on
    // an exception fails here too.
    EXPECT_EQ (python.readAllProcessOutput().trim(), "ok");
}

TEST_F (HostParams, TheHostSees340NamesInTheirFixedOrder)
{
    // The count is 11 + 8 * 19 + 1 + 24 * 7 + 8 = 340. A name added or moved shifts the index of
    // all that follow it.
    std::vector<std::string> expected {
        "Bypass", "Master Gain",  "Doubler Enable", "Nonlinear Enable", "Nonlinear", "Enable Stereo Mode", "X",
        "Y",      "Room Enabled", "Room",           "IR Data Flag"
    };

    for (int slot = 0; slot < 8; ++slot)
        for (const auto* field : { "Enabled", "Phase Invert", "Mirt Mix", "Pan", "Gain", "Mute", "Solo", "IR Normalize",
                                   "Dry Mix", "Mutations", "Position", "Distance", "IR Smooth", "HP Freq.", "LP Freq.",
                                   "Low", "Mid", "High", "Phase Time" })
            expected.push_back ("Cab IR" + std::to_string (slot) + " " + field);

    expected.push_back ("EQ Bypass");

    // Bands are named from 1 but indexed from 0, so "EQ Band1" is band 0; the slots above are
    // named from 0.
    for (int band = 1; band <= 24; ++band)
        for (const auto* field : { "Used", "Enabled", "Type", "Slope", "Freq.", "Gain", "Q" })
            expected.push_back ("EQ Band" + std::to_string (band) + " " + field);

    for (const auto* field :
         { "Smooth", "Depth", "Range", "Low Thr.", "High Thr.", "Enabled", "Use Side Chain", "Data Flag" })
        expected.push_back (std::string ("EQMatch ") + field);

    std::vector<std::string> names;

    for (const auto* param : processor.getParameters())
        names.push_back (param->getName (100).toStdString());

    EXPECT_EQ (names.size(), 340u);
    EXPECT_THAT (names, testing::ElementsAreArray (expected));
}

TEST_F (HostParams, WhatTheHostDoesNotSeeHasNoIndexAndWhatDoesNotExistIsNull)
{
    using dsp1d::BandListIndex;

    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments. Some of these parameters exist but are hidden, such as the slot's bypass; others
    // lie past an end, such as slot 8.
    EXPECT_THAT (
        (std::array { cabParamIndex (0, SlotParam::bypass), cabParamIndex (8, SlotParam::enabled),
                      cabParamIndex (-1, SlotParam::gain), cabParamIndex (0, SlotParam { 20 }),
                      irGroupParamIndex (GroupParam { 6 }), eqGlobalParamIndex (1),
                      eqBandParamIndex (0, BandListIndex::stereoPlacement), eqBandParamIndex (24, BandListIndex::used),
                      eqMatchParamIndex (MatchParam::linearPhase), eqMatchParamIndex (MatchParam { 9 }) }),
        testing::Each (-1));

    for (const auto& param :
         { processor.getParam (-1), processor.getParam (340), processor.getEqParam (10),
           processor.getIrSlotParam (8, SlotParam::gain), processor.getEqMatchParam (MatchParam { 9 }) })
        EXPECT_EQ (param.get(), nullptr);
}

TEST_F (HostParams, ANewInstanceHasOneSlotOnAndEqAndMatcherOff)
{
    EXPECT_TRUE (isOn (0));
    EXPECT_FALSE (isOn (1));
    // On means bypassed, so this is the EQ being off.
    EXPECT_TRUE (processor.getEqParam (0)->isOn());
    EXPECT_FALSE (processor.getEqMatchParam (MatchParam::enabled)->isOn());
    // `getValue` answers in the parameter's own unit, not from 0 to 1.
    EXPECT_NEAR (processor.getEqMatchParam (MatchParam::lowThreshold)->getValue(), 80.0, 1e-6);
    EXPECT_NEAR (processor.getEqMatchParam (MatchParam::highThreshold)->getValue(), 6000.0, 1e-6);
}
} // namespace
