/*
 * Stands between a VST3 host and JUCE's component, and passes calls on once their arguments are
 * checked or reshaped. Calls that alter what a block plays with go through change(), which holds a
 * recursive lock and counts how deep it is nested; process() only tries that lock, and answers
 * with silence while a change is under way. The active flag and the accepted set-up, both written
 * under the lock, then decide whether a block reaches the wrapper whole, in pieces, or with its
 * parameter changes alone.
 */
#include "plugin/Vst3Component.h"

#include "core/Succeeds.h"
#include "plugin/HostSetUp.h"
#include "plugin/KeptMachinery.h"
#include "plugin/Vst3StateStream.h"

#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

using namespace Steinberg;

namespace
{
// The SDK keeps both channel tables in one union, so Sample has to match the sample size that the
// block names.
template <typename Sample>
Sample** channelsOf (const Vst::AudioBusBuffers& bus) noexcept
{
    if constexpr (std::is_same_v<Sample, Vst::Sample32>)
        return bus.channelBuffers32;
    else
        return bus.channelBuffers64;
}

/** Whether the bus arrays are there for the buses counted, and each counts no fewer channels than none. */
bool arraysAreThere (const Vst::ProcessData& data) noexcept
{
    // A null array passes only with a count of zero. process() has turned negative counts away
    // before this, as one would give all_of a range that runs backwards.
    const auto there = [] (const Vst::AudioBusBuffers* buses, int32 count)
    {
        return count == 0
               || (buses != nullptr
                   && std::all_of (buses, buses + count, [] (const auto& bus) { return bus.numChannels >= 0; }));
    };
    return there (data.inputs, data.numInputs) && there (data.outputs, data.numOutputs);
}

template <typename Sample>
void silence (const Vst::ProcessData& data) noexcept
{
    for (int bus = 0; bus < data.numOutputs; ++bus)
    {
        auto** channels = channelsOf<Sample> (data.outputs[bus]);
        for (int channel = 0; channels != nullptr && channel < data.outputs[bus].numChannels; ++channel)
            if (channels[channel] != nullptr)
                std::fill_n (channels[channel], data.numSamples, Sample {});
    }
}

/** Only a block whose arrays are there, in a sample size that it names, can be written. */
void silence (const Vst::ProcessData& data) noexcept
{
    if (!arraysAreThere (data) || data.numSamples <= 0)
        return;

    if (data.symbolicSampleSize == Vst::kSample32)
        silence<Vst::Sample32> (data);
    else if (data.symbolicSampleSize == Vst::kSample64)
        silence<Vst::Sample64> (data);
}

/** Each change counts itself in and out on the thread that holds the lock. */
struct Depth
{
    int& depth;
    // Pre-increment yields the counter itself, so the reference binds to the caller's variable,
    // and the destructor counts out of the same one, even when the change throws.
    explicit Depth (int& d) : depth (++d) {}
    ~Depth() { --depth; }
    Depth (const Depth&) = delete;
    Depth& operator= (const Depth&) = delete;
};
} // namespace

// The tail member's initialiser calls processorMadeHere::take(), so this has to run on the thread
// that made JUCE's component, before another processor is recorded there.
Vst3Component::Vst3Component (FUnknown* juceComponent)
    : UnitInfo (juceComponent),
      ConnectionPoint (juceComponent),
      component (juceComponent),
      audio (juceComponent),
      contextRequirements (juceComponent)
{}

Vst3Component::~Vst3Component() = default;

tresult PLUGIN_API Vst3Component::queryInterface (const TUID iid, void** object)
{
    if (object == nullptr)
        return kInvalidArgument;

    // FUnknown is inherited along several paths. Answering for it through IComponent each time
    // gives the host one pointer by which to tell whether two interfaces belong to the same
    // object.
    QUERY_INTERFACE (iid, object, FUnknown::iid, Vst::IComponent)
    QUERY_INTERFACE (iid, object, IPluginBase::iid, Vst::IComponent)
    QUERY_INTERFACE (iid, object, Vst::IComponent::iid, Vst::IComponent)
    QUERY_INTERFACE (iid, object, Vst::IAudioProcessor::iid, Vst::IAudioProcessor)
    QUERY_INTERFACE (iid, object, Vst::IProcessContextRequirements::iid, Vst::IProcessContextRequirements)
    QUERY_INTERFACE (iid, object, Vst::IUnitInfo::iid, Vst::IUnitInfo)
    QUERY_INTERFACE (iid, object, Vst::IConnectionPoint::iid, Vst::IConnectionPoint)

    // The wrapper's own interfaces, by which its controller finds its processor.
    return component->queryInterface (iid, object);
}

uint32 PLUGIN_API Vst3Component::addRef()
{
    return ++users;
}

uint32 PLUGIN_API Vst3Component::release()
{
    // JUCE's component takes the message manager's lock as it ends.
    const auto left = --users;
    // The count is kept in a local, because no member may be read once the object is gone. Only
    // the call that brings the count to zero sees 0 here, so the object is deleted once.
    if (left == 0)
        KeptMachinery::onMessageThread ([this] { delete this; });
    return left;
}

tresult PLUGIN_API Vst3Component::disconnect (Vst::IConnectionPoint* other)
{
    // The sender is pointed away from the controller first, before the wrapper starts to let go of
    // its own connection.
    tail.connect (nullptr);
    tresult result = kResultFalse;
    KeptMachinery::onMessageThread ([&] { result = ConnectionPoint::disconnect (other); });
    return result;
}

tresult PLUGIN_API Vst3Component::notify (Vst::IMessage* message)
{
    tresult result = kResultFalse;
    KeptMachinery::onMessageThread ([&] { result = ConnectionPoint::notify (message); });
    return result;
}

tresult PLUGIN_API Vst3Component::initialize (FUnknown* context)
{
    return change ([&] { return component->initialize (context); });
}

tresult PLUGIN_API Vst3Component::terminate()
{
    return change (
        [&]
        {
            // A block that comes after this finds the component inactive and is answered with
            // silence, whatever terminate() returns.
            active = false;
            return component->terminate();
        });
}

tresult PLUGIN_API Vst3Component::getControllerClassId (TUID classId)
{
    return classId == nullptr ? kInvalidArgument : component->getControllerClassId (classId);
}

tresult PLUGIN_API Vst3Component::setIoMode (Vst::IoMode mode)
{
    return component->setIoMode (mode);
}

int32 PLUGIN_API Vst3Component::getBusCount (Vst::MediaType type, Vst::BusDirection direction)
{
    return component->getBusCount (type, direction);
}

tresult PLUGIN_API Vst3Component::getBusInfo (Vst::MediaType type, Vst::BusDirection direction, int32 index,
                                              Vst::BusInfo& info)
{
    return component->getBusInfo (type, direction, index, info);
}

tresult PLUGIN_API Vst3Component::getRoutingInfo (Vst::RoutingInfo& in, Vst::RoutingInfo& out)
{
    return component->getRoutingInfo (in, out);
}

tresult PLUGIN_API Vst3Component::activateBus (Vst::MediaType type, Vst::BusDirection direction, int32 index,
                                               TBool state)
{
    return change ([&] { return component->activateBus (type, direction, index, state); });
}

tresult PLUGIN_API Vst3Component::setActive (TBool state)
{
    return change (
        [&]
        {
            const auto result = component->setActive (state);
            // Set within the same change as the wrapper's own state, so process() never meets one
            // without the other. Any nonzero state counts as active.
            active = state != 0;
            return result;
        });
}

tresult PLUGIN_API Vst3Component::setState (IBStream* stream)
{
    if (stream == nullptr)
        return kInvalidArgument;

    // The host's stream is read and its framing checked before JUCE's component sees a byte, so a
    // state refused here leaves the current one as it was. The bytes live in this local, which
    // outlasts the stream made over them below.
    std::optional<std::vector<char>> state;
    if (!miniwl::succeeds (
            [&]
            {
                if (const auto read = vst3state::readWhole (*stream))
                    state = vst3state::wellFramed (*read);
            })
        || !state)
        return kResultFalse;

    vst3state::ReadOnlyStream checked (*state);
    return component->setState (&checked);
}

tresult PLUGIN_API Vst3Component::getState (IBStream* stream)
{
    return stream == nullptr ? kInvalidArgument : component->getState (stream);
}

tresult PLUGIN_API Vst3Component::setBusArrangements (Vst::SpeakerArrangement* inputs, int32 numIns,
                                                      Vst::SpeakerArrangement* outputs, int32 numOuts)
{
    // With two input buses and one output bus, numIns may be 1 or 2 and numOuts only 1; a count of
    // 0 or 3 is refused before any array is indexed.
    const auto fits = [&] (Vst::BusDirection direction, const Vst::SpeakerArrangement* arrangements, int32 count)
    { return count >= 1 && count <= getBusCount (Vst::kAudio, direction) && arrangements != nullptr; };

    if (!fits (Vst::kInput, inputs, numIns) || !fits (Vst::kOutput, outputs, numOuts))
        return kResultFalse;

    return change (
        [&]
        {
            const auto result = audio->setBusArrangements (inputs, numIns, outputs, numOuts);
            // The wrapper's own answer is not enough: the layouts are read back, so that
            // kResultTrue means that what the host asked for is in force.
            const bool taken =
                arrangementIsTaken (Vst::kInput, inputs, numIns) && arrangementIsTaken (Vst::kOutput, outputs, numOuts);
            return result == kResultTrue && taken ? kResultTrue : kResultFalse;
        });
}

bool Vst3Component::arrangementIsTaken (Vst::BusDirection direction, Vst::SpeakerArrangement* arrangements, int32 count)
{
    // Only the buses that the host named are compared: with a count of 1, a second input bus may
    // have any layout.
    for (int32 bus = 0; bus < count; ++bus)
    {
        Vst::SpeakerArrangement now = 0;
        if (audio->getBusArrangement (direction, bus, now) != kResultTrue || now != arrangements[bus])
            return false;
    }

    return true;
}

tresult PLUGIN_API Vst3Component::getBusArrangement (Vst::BusDirection direction, int32 index,
                                                     Vst::SpeakerArrangement& arrangement)
{
    return audio->getBusArrangement (direction, index, arrangement);
}

tresult PLUGIN_API Vst3Component::canProcessSampleSize (int32 symbolicSampleSize)
{
    return audio->canProcessSampleSize (symbolicSampleSize);
}

uint32 PLUGIN_API Vst3Component::getLatencySamples()
{
    return audio->getLatencySamples();
}

tresult PLUGIN_API Vst3Component::setupProcessing (Vst::ProcessSetup& wanted)
{
    // Refused before the lock is taken, so a set-up that cannot be used neither silences a block
    // nor disturbs the set-up in force.
    const auto blockSize = hostsetup::acceptedBlockSize (wanted.maxSamplesPerBlock);
    if (!blockSize || !dsp1d::isSupportedSessionRate (wanted.sampleRate)
        || audio->canProcessSampleSize (wanted.symbolicSampleSize) != kResultTrue)
        return kResultFalse;

    auto accepted = wanted;
    accepted.maxSamplesPerBlock = *blockSize;

    return change (
        [&]
        {
            // The rules keep set-ups to the inactive state, but hosts also set up while active, and JUCE's wrapper
            // then plays with the preparation of the old set-up. So the change is made the lawful way.
            const bool wasActive = active;
            // The flag is saved first because setActive() overwrites it. That call takes the
            // recursive lock again and nests the depth from 1 to 2 and back, so it stays above
            // zero and no block plays between the steps.
            if (wasActive)
                setActive (false);

            const auto result = audio->setupProcessing (accepted);
            // Stored only once the wrapper has taken it, since process() checks sample sizes and
            // cuts long blocks by this copy. After a refusal the component is made active again
            // with the former set-up.
            if (result == kResultTrue)
                setUp = accepted;

            if (wasActive)
                setActive (true);
            return result;
        });
}

tresult PLUGIN_API Vst3Component::setProcessing (TBool state)
{
    return change ([&] { return audio->setProcessing (state); });
}

uint32 PLUGIN_API Vst3Component::getTailSamples()
{
    return audio->getTailSamples();
}

uint32 PLUGIN_API Vst3Component::getProcessContextRequirements()
{
    return contextRequirements ? contextRequirements->getProcessContextRequirements() : 0;
}

template <typename Change>
tresult Vst3Component::change (Change&& makeChange)
{
    const std::scoped_lock lock (reconfiguring);
    // Declared after the lock and so ended before it: the plain counter changes only while the
    // lock is held.
    const Depth inChange (changing);
    return makeChange();
}

tresult PLUGIN_API Vst3Component::process (Vst::ProcessData& data)
{
    if (data.numSamples < 0 || data.numInputs < 0 || data.numOutputs < 0)
        return kInvalidArgument;

    const std::unique_lock lock (reconfiguring, std::try_to_lock);
    // try_lock succeeds on a recursive mutex that this thread already holds, so a block that the
    // host plays from inside a change is caught by the depth alone.
    if (!lock.owns_lock() || changing > 0)
    {
        silence (data);
        return kResultTrue;
    }

    // A block without samples brings parameter changes alone. One whose arrays are missing still
    // has its changes delivered, but is answered with kInvalidArgument and has no output written.
    if (data.numSamples == 0 || !arraysAreThere (data))
    {
        const auto flushed = flushParameters (data);
        return arraysAreThere (data) ? flushed : kInvalidArgument;
    }

    // The wrapper would take the channel pointers for samples of the other width.
    if (data.symbolicSampleSize != setUp.symbolicSampleSize)
        return kResultFalse;

    if (!active)
    {
        flushParameters (data);
        silence (data);
        return kResultTrue;
    }

    if (data.numSamples <= setUp.maxSamplesPerBlock)
        return audio->process (data);

    return playInPieces (data);
}

tresult Vst3Component::flushParameters (const Vst::ProcessData& data)
{
    // What the wrapper takes for a call that only brings parameter changes.
    Vst::ProcessData flush;
    // The fields not set here keep the SDK's defaults of no samples, no buses and no events, so
    // the wrapper touches no audio. The sample size comes from the set-up because the block's own
    // may not have been checked yet.
    flush.processMode = data.processMode;
    flush.symbolicSampleSize = setUp.symbolicSampleSize;
    flush.inputParameterChanges = data.inputParameterChanges;
    flush.outputParameterChanges = data.outputParameterChanges;
    flush.processContext = data.processContext;
    return audio->process (flush);
}

tresult Vst3Component::playInPieces (Vst::ProcessData& data)
{
    // The scratch arrays are members of fixed size, which spares the audio thread an allocation;
    // these limits keep point() within them.
    const auto fitsThePieces = [] (const Vst::AudioBusBuffers* buses, int32 count)
    {
        return count <= maxBuses
               && std::all_of (buses, buses + count,
                               [] (const auto& bus) { return bus.numChannels >= 0 && bus.numChannels <= maxChannels; });
    };

    // JUCE's wrapper cannot map such a block either, and plays it as silence.
    if (!fitsThePieces (data.inputs, data.numInputs) || !fitsThePieces (data.outputs, data.numOutputs))
    {
        flushParameters (data);
        silence (data);
        return kResultTrue;
    }

    Vst::ProcessContext context {};
    auto piece = data;
    // With a limit of 512, a block of 1200 samples is played as 512, 512 and 176, from starts 0,
    // 512 and 1024; the step is the length that the body has just set.
    for (int start = 0; start < data.numSamples; start += piece.numSamples)
    {
        piece.numSamples = std::min (setUp.maxSamplesPerBlock, data.numSamples - start);
        const bool first = start == 0, last = start + piece.numSamples == data.numSamples;

        // Changes and events come with the first piece, and what the plug-in reports goes back with the last.
        piece.inputParameterChanges = first ? data.inputParameterChanges : nullptr;
        piece.inputEvents = first ? data.inputEvents : nullptr;
        piece.outputParameterChanges = last ? data.outputParameterChanges : nullptr;
        piece.outputEvents = last ? data.outputEvents : nullptr;
        if (data.processContext != nullptr)
        {
            // Copied afresh from the host's context for each piece, as start already counts from
            // the beginning of the block: the third piece above is moved by 1024, not by 512 +
            // 1024. The host's own context stays unchanged.
            context = *data.processContext;
            context.projectTimeSamples += start;
            context.continousTimeSamples += start;
            piece.processContext = &context;
        }

        if (setUp.symbolicSampleSize == Vst::kSample32)
            point<Vst::Sample32> (piece, data, start);
        else
            point<Vst::Sample64> (piece, data, start);

        audio->process (piece);
    }

    // The wrapper sets its flags in the copied buses, and each piece overwrites those of the one
    // before. Zero claims silence for no channel, which holds for the block whatever the single
    // pieces contained.
    for (int bus = 0; bus < data.numOutputs; ++bus)
        data.outputs[bus].silenceFlags = 0;
    return kResultTrue;
}

template <typename Sample>
void Vst3Component::point (Vst::ProcessData& piece, const Vst::ProcessData& whole, int start)
{
    // Each bus that has a channel table takes 16 places, and outputs go on where inputs stopped,
    // since both calls of shift move the same pointer. Two inputs and one output use places 0 to
    // 15, 16 to 31 and 32 to 47; the most, 8 buses, fill all 128.
    Sample** rows = nullptr;
    if constexpr (std::is_same_v<Sample, Vst::Sample32>)
        rows = pieceChannels32.data();
    else
        rows = pieceChannels64.data();

    const auto shift = [&] (const Vst::AudioBusBuffers* from, Vst::AudioBusBuffers* to, int32 count)
    {
        for (int32 bus = 0; bus < count; ++bus)
        {
            to[bus] = from[bus];
            auto** channels = channelsOf<Sample> (from[bus]);
            if (channels == nullptr)
                continue;

            // A missing channel has to stay null: moved by start, it would look like a real
            // buffer.
            for (int32 channel = 0; channel < from[bus].numChannels; ++channel)
                rows[channel] = channels[channel] == nullptr ? nullptr : channels[channel] + start;
            if constexpr (std::is_same_v<Sample, Vst::Sample32>)
                to[bus].channelBuffers32 = rows;
            else
                to[bus].channelBuffers64 = rows;
            rows += maxChannels;
        }
    };

    // Inputs have entries 0 to 3 and outputs 4 to 7, however few are used, so neither can
    // overwrite the other. The piece points into these members, so they hold good only until the
    // next piece is prepared.
    shift (whole.inputs, pieceBuses.data(), whole.numInputs);
    shift (whole.outputs, pieceBuses.data() + maxBuses, whole.numOutputs);
    piece.inputs = whole.numInputs > 0 ? pieceBuses.data() : nullptr;
    piece.outputs = whole.numOutputs > 0 ? pieceBuses.data() + maxBuses : nullptr;
}
