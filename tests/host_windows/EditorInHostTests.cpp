#include "framework/state/DumpObj.h"
#include "framework/wav/WavFile.h"
#include "host/HostedPlugin.h"

#include "support/InputDriver.h"
#include "support/MessagePump.h"
#include "support/Screenshots.h"
#include "support/StalledFolder.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <dlfcn.h>
#include <filesystem>
#include <optional>
#include <random>
#include <thread>

using namespace test;
using namespace std::chrono_literals;

namespace
{
/** The plug-in's editor, embedded in a window of the host. */
struct EditorWindow
{
    explicit EditorWindow (HostedPlugin& plugin) : editor (plugin->createEditorIfNeeded()), window (*editor, { 40, 40 })
    {}

    juce::Colour colourAt (int x, int y) const
    {
        return captureScreen (juce::Rectangle (1, 1) + pointIn (*editor, x, y)).getPixelAt (0, 0);
    }

    const std::unique_ptr<juce::AudioProcessorEditor> editor;
    TestWindow window;
};

struct View
{
    const char* name;
    int tabX;
};

constexpr int openingsPerFormat = 25, tabY = 22;
constexpr std::array views { View { "List", 34 }, View { "Mixer", 102 }, View { "EQ", 170 } };

using EditorInHost = testing::TestWithParam<std::tuple<Format, View>>;
} // namespace

INSTANTIATE_TEST_SUITE_P (, EditorInHost,
                          testing::Combine (testing::Values (Format::vst2, Format::vst3), testing::ValuesIn (views)),
                          [] (const auto& test) {
                              return testing::PrintToString (std::get<Format> (test.param))
                                     + std::get<View> (test.param).name;
                          });

TEST_P (EditorInHost, OpensAndClosesAgainAndAgainWhileTheHostPlaysAutomatesAndLoads)
{
    const auto [format, view] = GetParam();
    HostedPlugin plugin (format);
    plugin.prepare (48000.0, 256);

    const std::jthread audio (
        [&] (const std::stop_token& stop)
        {
            const HostedPlugin::Stereo input { noise (256, 1, 0.3), noise (256, 2, 0.3) };
            for (; !stop.stop_requested(); std::this_thread::sleep_for (5ms))
                EXPECT_TRUE (allFinite (plugin.process (input)[0]));
        });

    // Meanwhile the host automates every parameter, and saves and loads the state, from a thread of its own.
    const auto state = plugin.saveState();
    std::atomic<bool> hostIsDone = false;
    std::jthread host (
        [&] (const std::stop_token& stop)
        {
            std::mt19937 random (1964);
            const auto& parameters = plugin->getParameters();
            for (int round = 0; !stop.stop_requested(); ++round, std::this_thread::sleep_for (2ms))
            {
                auto* parameter = parameters[(int) (random() % (unsigned) parameters.size())];
                if (parameter != plugin->getBypassParameter())
                    parameter->setValue ((float) (random() % 1001) / 1000.0f);
                if (round % 50 == 49)
                    plugin.loadState (round % 100 == 99 ? state : plugin.saveState());
            }
            hostIsDone = true;
        });

    {
        const EditorWindow first (plugin);
        EXPECT_EQ (first.editor->getLocalBounds(), juce::Rectangle (1493, 810));
        ASSERT_TRUE (pumpUntil ([&] { return first.colourAt (414, 400) == juce::Colour (0xff101010); }));

        // The editor has its own event loop, so all that shows of the click is the screen.
        const auto content = juce::Rectangle (450, 100, 1000, 650) + first.editor->getScreenPosition();
        const auto brightness = [&] { return coverage (captureScreen (content), &juce::Colour::getBrightness); };
        pumpFor (300ms);
        const auto inListView = brightness();
        mouse::click (pointIn (*first.editor, view.tabX, tabY));
        ASSERT_TRUE (view.tabX == views[0].tabX
                     || pumpUntil ([&] { return std::abs (brightness() / inListView - 1.0) > 0.02; }));

        pumpFor (500ms);
        saveScreenshot (captureScreen (first.editor->getScreenBounds()),
                        "hosted-" + testing::PrintToString (format) + view.name);
    }

    // Closing comes at every stage of opening: before the first paint, during it, and after.
    for (int round = 1; round < openingsPerFormat; ++round)
    {
        const EditorWindow again (plugin);
        pumpFor (round % 5 * 25ms);
    }

    // JUCE's VST3 host loads a state under the message thread's lock, so the host thread ends while messages run.
    host.request_stop();
    EXPECT_TRUE (pumpUntil ([&] { return hostIsDone.load(); }));
}

// Text is drawn with FreeType on the thread that paints, here the host's main thread, which lives until the process
// exits. Whatever the plug-in keeps for that thread must not keep the module loaded: its static objects would end
// then, in the middle of the process's exit, after the host's own teardown. (JUCE's VST3 host keeps its modules until
// its own end, so only the VST2 module is unloaded here.)
TEST (EditorInHostModule, IsUnloadedWhenTheHostClosesItAfterItsEditorHasDrawnText)
{
    for (int round = 0; round < 2; ++round)
    {
        const auto format = Format::vst2;
        {
            HostedPlugin plugin (format);
            plugin.prepare (48000.0, 256);
            const EditorWindow window (plugin);
            ASSERT_TRUE (pumpUntil ([&] { return window.colourAt (414, 400) == juce::Colour (0xff101010); }));
            pumpFor (300ms);
        }

        const auto unloaded = [&]
        {
            // A module that is still there is counted once more by this look, so that count is given back.
            auto* const module = dlopen (modulePath (format).c_str(), RTLD_NOW | RTLD_NOLOAD);
            if (module != nullptr)
                dlclose (module);
            return module == nullptr;
        };
        EXPECT_TRUE (pumpUntil (unloaded));
    }
}

namespace
{
bool isLoaded (Format format)
{
    // A module that is still there is counted once more by this look, so that count is given back.
    auto* const module = dlopen (modulePath (format).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (module != nullptr)
        dlclose (module);
    return module != nullptr;
}

std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return { static_cast<const char*> (bytes.getData()), bytes.getSize() };
}

/** The state image with an IR in the slot that names `file` as its source. */
juce::MemoryBlock withIrFrom (const juce::MemoryBlock& image, int slot, const juce::File& file)
{
    using dsp1d::DumpObj;
    DumpObj state (image.getData(), (int) image.getSize());

    // The group's members are the room and then the slots; a slot's first member is its loader.
    auto cabinets = state.getObject ("cabinets");
    auto cabinetsInfo = cabinets.getObject ("additional_info");
    auto slots = cabinetsInfo.get<miniwl::MArray<DumpObj>> ("all_modules");
    auto slotInfo = slots[slot + 1].getObject ("additional_info");
    auto members = slotInfo.get<miniwl::MArray<DumpObj>> ("all_modules");
    auto loaderInfo = members[0].getObject ("additional_info");
    auto ir = loaderInfo.getObject ("mIRs");

    dsp1d::ABuffer<float> samples (1, 64);
    for (int i = 0; i < samples.length(); ++i)
        samples[0][i] = std::pow (0.8f, (float) i);
    ir.setString ("mFile", file.getFullPathName());
    ir.setFloatBuffer ("mRawData", samples);
    ir.setDouble ("mRawFs", 48000.0);

    loaderInfo.setDumpObj ("mIRs", ir);
    members[0].setDumpObj ("additional_info", loaderInfo);
    slotInfo.set ("all_modules", members);
    slots[slot + 1].setDumpObj ("additional_info", slotInfo);
    cabinetsInfo.set ("all_modules", slots);
    cabinets.setDumpObj ("additional_info", cabinetsInfo);
    state.setDumpObj ("cabinets", cabinets);
    return state.toMemoryBlock();
}

} // namespace

// A network folder that stops answering in the middle of a slot's read: the host closes the editor and the instance,
// and unloads the module, without waiting for the read. The module stays mapped for the read's thread, which comes
// back into it whenever the read ends, and ends there. (JUCE's VST3 host keeps its modules until its own end, so the
// VST2 module is the one that is unloaded here.)
TEST (EditorInHostModule, ClosesAndUnloadsAtOnceWhileASlotsReadStallsAndTheReadEndsInTheModuleLater)
{
    const TemporaryFolder data;

    // Two responses of one folder; stepping from the first to the next reads the second, which stalls.
    const auto wav = data.file ("ir.wav");
    dsp1d::ABuffer<float> samples (1, 256);
    samples[0][0] = 1.0f;
    dsp1d::writeWavFile (wav, samples, 48000.0, 24);
    std::optional<StalledFolder> network;

    try
    {
        network.emplace (data.path(), std::vector<StalledFolder::File> { { "a.wav", bytesOf (wav), false },
                                                                         { "b.wav", bytesOf (wav), true } });
    }
    catch (const std::system_error& refused)
    {
        GTEST_SKIP() << "This system does not let the test mount a file system: " << refused.what();
    }

    const auto first = juce::File (network->path().string()).getChildFile ("a.wav");

    const auto format = Format::vst2;
    {
        HostedPlugin plugin (format);
        plugin.prepare (48000.0, 256);
        plugin.loadStateImage (withIrFrom (plugin.stateImage(), 0, first));

        const EditorWindow window (plugin);
        ASSERT_TRUE (pumpUntil ([&] { return window.colourAt (414, 400) == juce::Colour (0xff101010); }));

        // The right end of slot 1's field steps to the next file of its folder.
        mouse::click (pointIn (*window.editor, 625, 105));
        ASSERT_TRUE (pumpUntil ([&] { return network->stalledReads() == 1; }));
    }

    EXPECT_EQ (network->overlongStalls(), 0) << "closing waited for the stalled read";
    EXPECT_TRUE (isLoaded (format));
    ASSERT_EQ (network->stalledThreads().size(), 1u);
    const auto reader = std::filesystem::path ("/proc/self/task") / std::to_string (network->stalledThreads()[0]);
    EXPECT_TRUE (std::filesystem::exists (reader));

    network->letGo();
    EXPECT_TRUE (pumpUntil ([&] { return !std::filesystem::exists (reader); }));
    EXPECT_TRUE (isLoaded (format));
}
