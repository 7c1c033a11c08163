/*
 * Checks the built VST2 and VST3 files through a host: their description and exports, the sound
 * they play, the state they save and the folders they are installed to. The fixture's tests run
 * once per format, each on a fresh plug-in. Those about sound set a plain gain, prepare, play the
 * same noise and compare the settled part with that noise times the expected gain. The last two
 * tests stand alone, on the bytes of a saved state and on a script's install folders.
 */
#include "host/HostedPlugin.h"
#include "support/Folders.h"

#include <gmock/gmock.h>

using namespace test;

namespace
{
constexpr double sampleRate = 48000.0;
// 100 ms at 48 kHz, but only 50 ms in the test that prepares at 96 kHz; fades have to end within
// either.
constexpr int settlingSamples = 4800;

class PluginFile : public testing::TestWithParam<Format>
{
protected:
    /** The largest difference from the input times a gain, once fades are over. */
    double errorAgainstGain (HostedPlugin& hosted, double gain) const
    {
        const auto output = hosted.process (input);
        auto error = 0.0;
        for (size_t channel = 0; channel < 2; ++channel)
        {
            auto expected = input[channel];
            for (auto& sample : expected)
                sample *= gain;
            // Only what follows the first 4800 samples counts, so a gain or bypass changed just
            // before the call has time to fade. One wrong sample in either channel is enough to
            // raise the result.
            error = std::max (error, maxDifference (std::span (output[channel]).subspan (settlingSamples),
                                                    std::span (expected).subspan (settlingSamples)));
        }
        return error;
    }

    void setGainOnly (float normalisedGain)
    {
        // Off, so that the output can be the input times a gain, which is all errorAgainstGain()
        // can judge.
        plugin.parameter ("Nonlinear Enable").setValue (0.0f);
        plugin.parameter ("Master Gain").setValue (normalisedGain);
    }

    const HostedPlugin::Stereo input { noise (2 * settlingSamples, 1, 0.2), noise (2 * settlingSamples, 2, 0.2) };
    // 10 to the power of 0.6, about 3.98: what the tests expect from a normalised Master Gain of
    // 0.75.
    const double plus12Db = std::pow (10.0, 12.0 / 20.0);
    HostedPlugin plugin { GetParam() };
};

std::string textAt (const juce::MemoryBlock& block, size_t offset)
{
    // Takes four bytes without looking for a terminator, so the block must reach to offset + 4.
    return { block.begin() + offset, 4 };
}
} // namespace

INSTANTIATE_TEST_SUITE_P (, PluginFile, testing::Values (Format::vst2, Format::vst3),
                          testing::PrintToStringParamName());

TEST_P (PluginFile, SaysWhoItIs)
{
    const auto isVst2 = GetParam() == Format::vst2;
    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (description.name, "Marnivault");
    EXPECT_EQ (description.manufacturerName, "LQVSFT");
    EXPECT_EQ (description.version, isVst2 ? "1.0.0.0" : "1.0.0"); // a VST2 host reads 0x10000 as four fields
    EXPECT_EQ (description.category, isVst2 ? "Effect" : "Fx|EQ");
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_TRUE (plugin->supportsDoublePrecisionProcessing());
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);

    // The VST3 wrapper adds a bypass of its own, and the VST2 wrapper switches the side-chain on.
    EXPECT_EQ (plugin->getParameters().size(), isVst2 ? 340 : 341);
    if (isVst2)
    {
        EXPECT_EQ (description.uniqueId, 0x65327839);
        EXPECT_EQ (plugin->getTotalNumInputChannels(), 4);
    }
}

TEST_P (PluginFile, ExportsOnlyItsEntryPoints)
{
    juce::ChildProcess nm;
    // nm sorts by name, so the expected text is in alphabetical order. One more exported symbol
    // adds a line and fails the test.
    ASSERT_TRUE (nm.start (juce::StringArray { "nm", "-D", "--defined-only", "-j", modulePath (GetParam()) }));
    EXPECT_EQ (nm.readAllProcessOutput(),
               GetParam() == Format::vst2 ? "VSTPluginMain\n" : "GetPluginFactory\nModuleEntry\nModuleExit\n");
}

TEST_P (PluginFile, AppliesAutomationInBothPrecisions)
{
    setGainOnly (0.75f);
    for (const auto doublePrecision : { false, true })
    {
        plugin.prepare (sampleRate, 480, doublePrecision);
        EXPECT_LT (errorAgainstGain (plugin, plus12Db), doublePrecision ? 1e-9 : 1e-6);
        EXPECT_EQ (plugin->getLatencySamples(), 0);
        plugin->releaseResources();
    }
}

// Hosts change the block size while the plug-in runs, although VST2 forbids it. JUCE's VST2 wrapper then kept the
// buffers of the first size and overran them with the next longer block.
TEST_P (PluginFile, PlaysLongerBlocksAfterAPrepareWithoutRelease)
{
    setGainOnly (0.75f);
    plugin.prepare (sampleRate, 1);
    plugin.process (input);
    // No releaseResources() comes first, which is the point: whatever was sized for one sample now
    // has to take 4096.
    plugin.prepare (2 * sampleRate, 4096);
    EXPECT_LT (errorAgainstGain (plugin, plus12Db), 1e-9);
}

TEST_P (PluginFile, ObeysTheHostsBypass)
{
    setGainOnly (0.75f);
    plugin.prepare (sampleRate, 480);
    ASSERT_NE (plugin->getBypassParameter(), nullptr);

    plugin->getBypassParameter()->setValue (1.0f);
    EXPECT_LT (errorAgainstGain (plugin, 1.0), 1e-12);
    // Switched back without a new prepare, so the gain set at the start has to outlast the bypass.
    plugin->getBypassParameter()->setValue (0.0f);
    EXPECT_LT (errorAgainstGain (plugin, plus12Db), 1e-9);
}

TEST_P (PluginFile, ItsStateBringsTheSoundBackInEitherFormat)
{
    setGainOnly (0.75f);
    plugin.prepare (sampleRate, 480);
    plugin.process (input);

    HostedPlugin sameFormat (GetParam());
    sameFormat.loadState (plugin.saveState());
    HostedPlugin otherFormat (GetParam() == Format::vst2 ? Format::vst3 : Format::vst2);
    otherFormat.loadStateImage (plugin.stateImage());

    for (auto* restored : { &sameFormat, &otherFormat })
    {
        restored->prepare (sampleRate, 480);
        EXPECT_LT (errorAgainstGain (*restored, plus12Db), 1e-9);
    }
    EXPECT_EQ (sameFormat.parameter ("Master Gain").getValue(), 0.75f);
}

TEST (Vst3File, WrapsItsStateAsAVst2Bank)
{
    const auto state = HostedPlugin (Format::vst3).formatState();
    EXPECT_EQ (textAt (state, 0), "VstW");
    EXPECT_EQ (textAt (state, 16), "CcnK");
    EXPECT_EQ (textAt (state, 24), "FBCh");
    // As bytes 0x65 0x32 0x78 0x39, the same unique id that SaysWhoItIs expects of the VST2 file.
    EXPECT_EQ (textAt (state, 32), "e2x9");
    EXPECT_EQ (textAt (state, 176), "LQVS");
}

// Ardour's side is the test beside its session.
TEST (InstalledFiles, AreWhereHostsBuiltOnJuceLook)
{
    const auto script = juce::StringArray::fromLines (juce::File (sourcePath ("run")).loadFileAsString());
    const auto folderOf = [&] (const juce::String& key)
    {
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();

        // The assignment must start its line, as an indented one is not found. The script's "~" is
        // replaced because juce::File does not take it for the home folder inside a longer text.
        for (const auto& line : script)
            if (line.startsWith (key + "="))
                return juce::File (line.fromFirstOccurrenceOf ("=", false, false).replace ("~", home));

        return juce::File();
    };

    juce::VSTPluginFormat vst2;
    juce::VST3PluginFormat vst3;

    for (const auto& [key, name, format] :
         { std::tuple<const char*, const char*, juce::AudioPluginFormat*> { "vst2Folder", "Marnivault.so", &vst2 },
           { "vst3Folder", "Marnivault.vst3", &vst3 } })
    {
        const auto installed = folderOf (key).getChildFile (name);
        // Compares paths only, so nothing has to be installed. The search is not recursive: the
        // folder itself must be on the format's list, not just one above it.
        EXPECT_TRUE (format->getDefaultLocationsToSearch().isFileInPath (installed, false))
            << installed.getFullPathName() << " is not in " << format->getDefaultLocationsToSearch().toString();
    }
}
