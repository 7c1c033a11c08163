/*
 * Loads the built VST3 module with dlopen and drives its plug-in straight through the VST3
 * interfaces. The constructor takes component and controller from creation to processing, and the
 * destructor steps them back down before it unloads the module. A Block owns the audio buffers and
 * the ProcessData that play hands to the processor. HostParameterChanges and HostStream are
 * objects the host lends to the plug-in; their reference counting does nothing, so whoever makes
 * one must keep it alive for as long as the plug-in may use it.
 */
#include "host/Vst3Host.h"

#include "host/HostedPlugin.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string_view>

using namespace Steinberg;

namespace test
{
namespace
{
// What a trickling stream gives at most in a read: fewer than any reader asks for at once.
constexpr std::size_t tricklingBytes = 7;

// The cast trusts the caller's signature, since dlsym knows only the name. A missing symbol throws
// with that name as the message.
template <typename Function>
Function* entryPoint (void* module, const char* name)
{
    auto* function = reinterpret_cast<Function*> (dlsym (module, name));
    if (function == nullptr)
        throw std::runtime_error (name);
    return function;
}

// A successful query adds a reference, so the caller owes the result a release.
template <typename Interface>
Interface* queried (FUnknown* object)
{
    Interface* result = nullptr;
    if (object == nullptr || object->queryInterface (Interface::iid, reinterpret_cast<void**> (&result)) != kResultOk)
        throw std::runtime_error ("missing interface");
    return result;
}

// Each side is told of the other, so messages can pass both ways. The connection points are
// queried only for this call and given back at its end.
void connect (FUnknown* a, FUnknown* b, bool on)
{
    auto* pointA = queried<Vst::IConnectionPoint> (a);
    auto* pointB = queried<Vst::IConnectionPoint> (b);
    if (on)
    {
        pointA->connect (pointB);
        pointB->connect (pointA);
    }
    else
    {
        pointA->disconnect (pointB);
        pointB->disconnect (pointA);
    }
    pointA->release();
    pointB->release();
}
} // namespace

Vst3Host::Vst3Host (double sampleRate, int blockSize)
    : module (dlopen (modulePath (Format::vst3).c_str(), RTLD_NOW | RTLD_LOCAL))
{
    if (module == nullptr)
        throw std::runtime_error (dlerror());

    entryPoint<bool (void*)> (module, "ModuleEntry") (module);
    factory = entryPoint<IPluginFactory*()> (module, "GetPluginFactory")();
    // Stops at the first audio effect class that yields a component; classes of other categories,
    // such as the controller's, are passed over.
    for (int32 index = 0; index < factory->countClasses() && componentPart == nullptr; ++index)
    {
        PClassInfo info;
        if (factory->getClassInfo (index, &info) == kResultOk
            && std::string_view (info.category) == kVstAudioEffectClass)
            factory->createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&componentPart));
    }
    if (componentPart == nullptr)
        throw std::runtime_error ("no component");

    // A second interface on the component, with a reference of its own, which is why the
    // destructor releases both.
    processorPart = queried<Vst::IAudioProcessor> (componentPart);
    componentPart->initialize (nullptr);

    // The controller is a class of its own here: the component names its id and the factory makes
    // it.
    TUID controllerId;
    componentPart->getControllerClassId (controllerId);
    if (factory->createInstance (controllerId, Vst::IEditController::iid, reinterpret_cast<void**> (&controllerPart))
        != kResultOk)
        throw std::runtime_error ("no controller");
    controllerPart->initialize (nullptr);
    connect (componentPart, controllerPart, true);

    // Main input, side-chain and output are switched on, and the sample rate and block size set,
    // while the component is still inactive; processing starts only once it is active.
    for (const auto& [direction, bus] : { std::pair { Vst::kInput, 0 }, { Vst::kInput, 1 }, { Vst::kOutput, 0 } })
        componentPart->activateBus (Vst::kAudio, direction, bus, true);
    setUp (sampleRate, blockSize);
    componentPart->setActive (true);
    processorPart->setProcessing (true);
}

// Undoes the constructor: processing stops before deactivation, and the two parts are disconnected
// before either is terminated. Everything that runs code in the module, down to the factory's
// release and ModuleExit, has to come before dlclose.
Vst3Host::~Vst3Host()
{
    processorPart->setProcessing (false);
    componentPart->setActive (false);
    connect (componentPart, controllerPart, false);
    controllerPart->terminate();
    componentPart->terminate();
    controllerPart->release();
    processorPart->release();
    componentPart->release();
    factory->release();
    entryPoint<bool()> (module, "ModuleExit")();
    dlclose (module);
}

// Passes the setup on and returns the plug-in's own answer. It does not deactivate the component
// first, so a call after construction reaches it while active.
tresult Vst3Host::setUp (double sampleRate, int blockSize, int32 sampleSize)
{
    Vst::ProcessSetup setup { Vst::kRealtime, sampleSize, blockSize, sampleRate };
    return processorPart->setupProcessing (setup);
}

Vst3Host::Block::Block (int frames, int32 sampleSize)
{
    // At least one sample is allocated, so the channel pointers are valid even for a block of 0
    // frames; numSamples below still carries the length as given.
    const auto length = static_cast<std::size_t> (std::max (frames, 1));
    floats.assign (channels, std::vector<float> (length));
    doubles.assign (channels, std::vector<double> (length));
    for (std::size_t channel = 0; channel < channels; ++channel)
    {
        const auto input = noise (static_cast<int> (length), static_cast<unsigned> (channel + 1), 0.3);
        // Rows 0 and 1 are the main input, 2 and 3 the side-chain, 4 and 5 the output. Only the
        // inputs get noise; the outputs start at zero.
        if (channel < 4)
        {
            std::ranges::copy (input, doubles[channel].begin());
            std::ranges::transform (input, floats[channel].begin(), [] (double x) { return static_cast<float> (x); });
        }
        floatPointers[channel] = floats[channel].data();
        doublePointers[channel] = doubles[channel].data();
    }

    // Each bus takes two neighbouring pointers: bus 1 starts at row 2, bus 2 at row 4. The buses
    // point into this object's own arrays, so a Block must stay where it was built.
    for (std::size_t bus = 0; bus < buses.size(); ++bus)
    {
        buses[bus].numChannels = 2;
        buses[bus].channelBuffers32 = floatPointers.data() + 2 * bus;
        // The 32-bit and 64-bit pointers share a union, so this replaces the one just set.
        if (sampleSize == Vst::kSample64)
            buses[bus].channelBuffers64 = doublePointers.data() + 2 * bus;
    }

    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = sampleSize;
    data.numSamples = frames;
    data.numInputs = 2;
    data.numOutputs = 1;
    data.inputs = buses.data();
    data.outputs = buses.data() + 2;
}

double Vst3Host::Block::outputPeak() const
{
    double peak = 0.0;
    for (std::size_t channel = 4; channel < channels; ++channel)
        for (std::size_t i = 0; i < floats[channel].size(); ++i)
        {
            const double x = data.symbolicSampleSize == Vst::kSample64 ? doubles[channel][i] : floats[channel][i];
            // Tested before the maximum, because a NaN would lose the comparison in std::max and
            // go unnoticed.
            if (!std::isfinite (x))
                return std::numeric_limits<double>::infinity();
            peak = std::max (peak, std::abs (x));
        }
    return peak;
}

std::vector<double> Vst3Host::Block::output (int channel) const
{
    const auto row = static_cast<std::size_t> (4 + channel);
    if (data.symbolicSampleSize == Vst::kSample64)
        return doubles[row];
    return { floats[row].begin(), floats[row].end() };
}

tresult Vst3Host::play (Block& block)
{
    return processorPart->process (block.data);
}

std::vector<double> Vst3Host::playNoise (int blocks, int blockSize)
{
    std::vector<double> out;
    for (int i = 0; i < blocks; ++i)
    {
        // A new Block each time gives cleared outputs, while the plug-in's own state runs on from
        // block to block.
        Block block (blockSize);
        play (block);
        const auto left = block.output (0);
        out.insert (out.end(), left.begin(), left.end());
    }
    return out;
}

std::vector<char> Vst3Host::state() const
{
    HostStream stream ({});
    componentPart->getState (&stream);
    return stream.bytes;
}

tresult PLUGIN_API HostParameterChanges::queryInterface (const TUID iid, void** object)
{
    QUERY_INTERFACE (iid, object, FUnknown::iid, Vst::IParameterChanges)
    QUERY_INTERFACE (iid, object, Vst::IParameterChanges::iid, Vst::IParameterChanges)
    *object = nullptr;
    return kNoInterface;
}

Vst::IParamValueQueue* PLUGIN_API HostParameterChanges::getParameterData (int32 index)
{
    return index >= 0 && index < getParameterCount() ? &queues[static_cast<std::size_t> (index)] : nullptr;
}

Vst::IParamValueQueue* PLUGIN_API HostParameterChanges::addParameterData (const Vst::ParamID& id, int32& index)
{
    // The new queue goes at the end, so its index is the count before it is added. It starts at
    // 0.0 until addPoint sets it.
    index = getParameterCount();
    queues.emplace_back (id, 0.0);
    return &queues.back();
}

tresult PLUGIN_API HostParameterChanges::Queue::queryInterface (const TUID iid, void** object)
{
    QUERY_INTERFACE (iid, object, FUnknown::iid, Vst::IParamValueQueue)
    QUERY_INTERFACE (iid, object, Vst::IParamValueQueue::iid, Vst::IParamValueQueue)
    *object = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API HostParameterChanges::Queue::getPoint (int32 index, int32& offset, Vst::ParamValue& point)
{
    if (index != 0)
        return kResultFalse;
    offset = 0;
    point = value;
    return kResultTrue;
}

// Replaces the single value and drops the offset, so the last point added is the one getPoint
// gives, at offset 0.
tresult PLUGIN_API HostParameterChanges::Queue::addPoint (int32, Vst::ParamValue point, int32& index)
{
    value = point;
    index = 0;
    return kResultTrue;
}

HostStream::HostStream (std::vector<char> content, Kind streamKind, std::size_t failAfterBytes)
    : bytes (std::move (content)), kind (streamKind), failAfter (failAfterBytes)
{}

tresult PLUGIN_API HostStream::queryInterface (const TUID iid, void** object)
{
    QUERY_INTERFACE (iid, object, FUnknown::iid, IBStream)
    QUERY_INTERFACE (iid, object, IBStream::iid, IBStream)
    *object = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API HostStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    std::size_t count = 0;
    if (kind == Kind::endless)
    {
        count = static_cast<std::size_t> (numBytes);
        std::memset (buffer, 'x', count);
    }
    else
    {
        const auto end = kind == Kind::failsAfter ? std::min (failAfter, bytes.size()) : bytes.size();
        // With 10 bytes and a limit of 4, a read of 8 gives 4 bytes and the next one fails. A
        // whole stream at its end succeeds with 0 bytes instead.
        if (kind == Kind::failsAfter && position >= end)
            return kResultFalse;
        // A seek may have left the position beyond the end; the inner minimum keeps the unsigned
        // subtraction from wrapping. Trickling over 10 bytes, reads of 8 give 7, then 3, then 0.
        count = std::min (static_cast<std::size_t> (numBytes), end - std::min (position, end));
        if (kind == Kind::trickling)
            count = std::min (count, tricklingBytes);
        if (count > 0)
            std::memcpy (buffer, bytes.data() + position, count);
    }
    position += count;
    if (numBytesRead != nullptr)
        *numBytesRead = static_cast<int32> (count);
    return kResultOk;
}

tresult PLUGIN_API HostStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    const auto* from = static_cast<const char*> (buffer);
    // Overwrites in place and grows only as needed: 4 bytes written at position 8 of 10 make 12. A
    // gap left by a seek past the end is filled with zeros.
    bytes.resize (std::max (bytes.size(), position + static_cast<std::size_t> (numBytes)));
    std::copy (from, from + numBytes, bytes.begin() + static_cast<std::ptrdiff_t> (position));
    position += static_cast<std::size_t> (numBytes);
    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;
    return kResultOk;
}

tresult PLUGIN_API HostStream::seek (int64 pos, int32 mode, int64* result)
{
    // Any mode other than set or current counts from the end. A target before the start is refused
    // and leaves the position alone; one past the end is accepted.
    const auto base = mode == kIBSeekSet   ? 0
                      : mode == kIBSeekCur ? static_cast<int64> (position)
                                           : static_cast<int64> (bytes.size());
    if (base + pos < 0)
        return kResultFalse;
    position = static_cast<std::size_t> (base + pos);
    if (result != nullptr)
        *result = static_cast<int64> (position);
    return kResultTrue;
}

tresult PLUGIN_API HostStream::tell (int64* pos)
{
    *pos = static_cast<int64> (position);
    return kResultTrue;
}
// Compares the whole title exactly and returns the first match in the controller's order.
Steinberg::Vst::ParamID Vst3Host::parameterId (std::u16string_view title) const
{
    for (Steinberg::int32 index = 0; index < controller().getParameterCount(); ++index)
    {
        Steinberg::Vst::ParameterInfo info {};
        controller().getParameterInfo (index, info);
        if (std::u16string_view (reinterpret_cast<const char16_t*> (info.title)) == title)
            return info.id;
    }
    throw std::runtime_error ("no such parameter");
}
} // namespace test
