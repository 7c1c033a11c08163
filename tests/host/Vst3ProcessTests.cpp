// The VST3 plug-in's audio road as a host of our own drives it, straight through the component's process call.

#include "host/HostedPlugin.h"

#include "support/AllocationGuard.h"

#include <gtest/gtest.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <dlfcn.h>

using namespace test;
using namespace Steinberg;

namespace
{
constexpr int blockFrames = 256;

/** The component and its audio processor, switched on and processing with a stereo input, a stereo side-chain that
    is on or off, and a stereo output. */
class Vst3Component
{
public:
    explicit Vst3Component (bool sideChainOn) : module (dlopen (modulePath (Format::vst3).c_str(), RTLD_NOW))
    {
        if (module == nullptr)
            throw std::runtime_error (dlerror());

        entryPoint<bool (void*)> ("ModuleEntry") (module);
        factory = entryPoint<IPluginFactory*()> ("GetPluginFactory")();
        PClassInfo info;
        factory->getClassInfo (0, &info);
        if (factory->createInstance (info.cid, Vst::IComponent_iid, reinterpret_cast<void**> (&component)) != kResultOk
            || component->queryInterface (Vst::IAudioProcessor_iid, reinterpret_cast<void**> (&processor)) != kResultOk)
            throw std::runtime_error ("no audio processor");

        component->initialize (nullptr);
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockFrames, 48000.0 };
        processor->setupProcessing (setup);
        component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
        component->activateBus (Vst::kAudio, Vst::kInput, 1, sideChainOn);
        component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
        component->setActive (true);
        processor->setProcessing (true);

        for (size_t channel = 0; channel < 6; ++channel)
            pointers[channel] = samples[channel].data();
        const auto bus = [&] (size_t first, bool on)
        {
            Vst::AudioBusBuffers buffers;
            buffers.numChannels = 2;
            buffers.channelBuffers32 = on ? &pointers[first] : nullPointers.data();
            return buffers;
        };
        inputs = { bus (0, true), bus (2, sideChainOn) };
        outputs = bus (4, true);

        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = blockFrames;
        data.numInputs = 2;
        data.numOutputs = 1;
        data.inputs = inputs.data();
        data.outputs = &outputs;
    }

    ~Vst3Component()
    {
        processor->setProcessing (false);
        component->setActive (false);
        component->terminate();
        processor->release();
        component->release();
        factory->release();
        entryPoint<bool()> ("ModuleExit")();
        dlclose (module);
    }

    Vst3Component (const Vst3Component&) = delete;
    Vst3Component& operator= (const Vst3Component&) = delete;

    /** Plays a block of noise, and says whether sound came out. */
    bool play()
    {
        for (size_t channel = 0; channel < 4; ++channel)
            std::ranges::copy (input[channel], samples[channel].begin());
        failedCalls += processor->process (data) != kResultTrue;
        return std::ranges::any_of (samples[4], [] (float x) { return x != 0.0f; });
    }

    int failedCalls = 0;

private:
    template <typename Function>
    Function* entryPoint (const char* name) const
    {
        return reinterpret_cast<Function*> (dlsym (module, name));
    }

    void* const module;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;

    std::array<std::array<float, blockFrames>, 6> samples {};
    std::array<float*, 6> pointers {};
    std::array<float*, 2> nullPointers {};
    std::array<Vst::AudioBusBuffers, 2> inputs;
    Vst::AudioBusBuffers outputs;
    Vst::ProcessData data;
    const std::array<Signal, 4> input { noise (blockFrames, 1, 0.3), noise (blockFrames, 2, 0.3),
                                        noise (blockFrames, 3, 0.3), noise (blockFrames, 4, 0.3) };
};

using Vst3Process = testing::TestWithParam<bool>;
} // namespace

INSTANTIATE_TEST_SUITE_P (, Vst3Process, testing::Bool(),
                          [] (const auto& info) { return info.param ? "SideChainOn" : "SideChainOff"; });

// JUCE 7.0.5's wrapper copies the channel map of every input bus in every block, before it asks whether the bus is on
// (`const auto mapping = map[busIndex]` in `ClientBufferMapperData::setUpInputChannels`), and a map holds its
// channel indices in a vector of their own. The buses come from the plug-in's layout, so nothing that the plug-in or a
// host can set keeps that copy off the heap: the count is one allocation and one free per input bus and block. This
// test keeps that in view, and shows that nothing else on the road through the VST3 file allocates.
TEST_P (Vst3Process, AllocatesOnlyTheWrappersCopyOfEachInputBusMap)
{
    constexpr int inputBuses = 2, heapCallsPerCopy = 2, blocks = 200;
    Vst3Component plugin (GetParam());
    bool sounded = false;
    for (int block = 0; block < 20; ++block)
        sounded = plugin.play() || sounded;
    EXPECT_TRUE (sounded);

    const AllocationGuard heap;
    for (int block = 0; block < blocks; ++block)
        plugin.play();
    const auto heapCalls = heap.count();

    EXPECT_EQ (heapCalls, blocks * inputBuses * heapCallsPerCopy);
    EXPECT_EQ (plugin.failedCalls, 0);
}
