#pragma once

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace test
{
/** A VST3 host of our own, written straight over the VST3 interfaces so that every call reaches the plug-in as it is
    made: the built VST3 file's component, its audio processor and its controller, connected to each other, with a
    stereo input, a stereo side-chain and a stereo output. Calls from any thread, as a careless host makes them. */
class Vst3Host
{
public:
    static constexpr int channels = 6;

    /** Loads the module, or throws. Set up at the rate and the block size, in 32-bit samples, active and processing. */
    explicit Vst3Host (double sampleRate = 48000.0, int blockSize = 512);
    ~Vst3Host();
    Vst3Host (const Vst3Host&) = delete;
    Vst3Host& operator= (const Vst3Host&) = delete;

    Steinberg::Vst::IComponent& component() const noexcept { return *componentPart; }
    Steinberg::Vst::IAudioProcessor& processor() const noexcept { return *processorPart; }
    Steinberg::Vst::IEditController& controller() const noexcept { return *controllerPart; }

    /** The module's factory, which makes further instances while this one keeps the module loaded. */
    Steinberg::IPluginFactory& pluginFactory() const noexcept { return *factory; }

    Steinberg::tresult setUp (double sampleRate, int blockSize,
                              Steinberg::int32 sampleSize = Steinberg::Vst::kSample32);

    /** A block of the given length in which the buffers are large enough, with the host's own noise as input.
        `data` may be changed before `play` to damage it. */
    struct Block
    {
        Block (int frames, Steinberg::int32 sampleSize = Steinberg::Vst::kSample32);
        Block (Block&&) = delete;

        /** The largest magnitude in the outputs, or infinity if any sample is not finite. */
        double outputPeak() const;
        std::vector<double> output (int channel) const;

        Steinberg::Vst::ProcessData data;
        std::array<Steinberg::Vst::AudioBusBuffers, 3> buses {};

    private:
        std::vector<std::vector<float>> floats;
        std::vector<std::vector<double>> doubles;
        std::array<float*, channels> floatPointers {};
        std::array<double*, channels> doublePointers {};
    };

    Steinberg::tresult play (Block&);

    /** Plays noise in blocks of `blockSize`, and gives the first output channel. */
    std::vector<double> playNoise (int blocks, int blockSize);

    /** The component's state, as the host would save it. */
    std::vector<char> state() const;

    /** The controller's identifier of the parameter of that title. Throws if there is none. */
    Steinberg::Vst::ParamID parameterId (std::u16string_view title) const;

private:
    void* module = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;
    Steinberg::Vst::IComponent* componentPart = nullptr;
    Steinberg::Vst::IAudioProcessor* processorPart = nullptr;
    Steinberg::Vst::IEditController* controllerPart = nullptr;
};

/** Parameter changes as a host hands them to a process call: one point for each parameter, at the start. */
class HostParameterChanges final : public Steinberg::Vst::IParameterChanges
{
public:
    void add (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) { queues.push_back ({ id, value }); }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::int32 PLUGIN_API getParameterCount() override { return static_cast<Steinberg::int32> (queues.size()); }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id,
                                                                   Steinberg::int32& index) override;

private:
    class Queue final : public Steinberg::Vst::IParamValueQueue
    {
    public:
        Queue (Steinberg::Vst::ParamID parameter, Steinberg::Vst::ParamValue point) : id (parameter), value (point) {}

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }
        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        Steinberg::int32 PLUGIN_API getPointCount() override { return 1; }
        Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& offset,
                                                Steinberg::Vst::ParamValue& point) override;
        Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32, Steinberg::Vst::ParamValue,
                                                Steinberg::int32& index) override;

    private:
        Steinberg::Vst::ParamID id;
        Steinberg::Vst::ParamValue value;
    };

    std::vector<Queue> queues;
};

/** A stream over bytes, which can be cut short, made to fail after some bytes, made never to end, or made to give
    fewer bytes than asked in every read. */
class HostStream final : public Steinberg::IBStream
{
public:
    enum class Kind
    {
        whole,
        failsAfter,
        endless,
        trickling
    };

    explicit HostStream (std::vector<char> bytes, Kind = Kind::whole, std::size_t failAfter = 0);

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes,
                                        Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes,
                                         Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override;

    std::vector<char> bytes;

private:
    Kind kind;
    std::size_t failAfter, position = 0;
};
} // namespace test
