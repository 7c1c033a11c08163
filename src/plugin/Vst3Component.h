#pragma once

#include "plugin/ProcessorMadeHere.h"
#include "plugin/Vst3Forwarding.h"
#include "plugin/Vst3TailNotice.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <array>
#include <atomic>
#include <mutex>

/** The component that a VST3 host gets: JUCE's, behind the checks of every call that product-Vst3Entry.cpp gives the
    reasons for. The host calls it from any thread; `process` never waits. It is made, and ends, where JUCE's message
    manager lock is free (see KeptMachinery::onMessageThread()). */
class Vst3Component final : public Steinberg::Vst::IComponent,
                            public Steinberg::Vst::IAudioProcessor,
                            public Steinberg::Vst::IProcessContextRequirements,
                            public vst3forwarding::UnitInfo,
                            public vst3forwarding::ConnectionPoint
{
public:
    /** Takes a reference to JUCE's component, which must offer every interface that this one offers. */
    explicit Vst3Component (Steinberg::FUnknown* juceComponent);
    ~Vst3Component();

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    // IPluginBase
    Steinberg::tresult PLUGIN_API initialize (Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;

    // IComponent
    Steinberg::tresult PLUGIN_API getControllerClassId (Steinberg::TUID classId) override;
    Steinberg::tresult PLUGIN_API setIoMode (Steinberg::Vst::IoMode mode) override;
    Steinberg::int32 PLUGIN_API getBusCount (Steinberg::Vst::MediaType, Steinberg::Vst::BusDirection) override;
    Steinberg::tresult PLUGIN_API getBusInfo (Steinberg::Vst::MediaType, Steinberg::Vst::BusDirection,
                                              Steinberg::int32 index, Steinberg::Vst::BusInfo&) override;
    Steinberg::tresult PLUGIN_API getRoutingInfo (Steinberg::Vst::RoutingInfo& in,
                                                  Steinberg::Vst::RoutingInfo& out) override;
    Steinberg::tresult PLUGIN_API activateBus (Steinberg::Vst::MediaType, Steinberg::Vst::BusDirection,
                                               Steinberg::int32 index, Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setActive (Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setState (Steinberg::IBStream*) override;
    Steinberg::tresult PLUGIN_API getState (Steinberg::IBStream*) override;

    // IAudioProcessor
    Steinberg::tresult PLUGIN_API setBusArrangements (Steinberg::Vst::SpeakerArrangement* inputs,
                                                      Steinberg::int32 numIns,
                                                      Steinberg::Vst::SpeakerArrangement* outputs,
                                                      Steinberg::int32 numOuts) override;
    Steinberg::tresult PLUGIN_API getBusArrangement (Steinberg::Vst::BusDirection, Steinberg::int32 index,
                                                     Steinberg::Vst::SpeakerArrangement&) override;
    Steinberg::tresult PLUGIN_API canProcessSampleSize (Steinberg::int32 symbolicSampleSize) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() override;
    Steinberg::tresult PLUGIN_API setupProcessing (Steinberg::Vst::ProcessSetup&) override;
    Steinberg::tresult PLUGIN_API setProcessing (Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API process (Steinberg::Vst::ProcessData&) override;
    Steinberg::uint32 PLUGIN_API getTailSamples() override;

    // IProcessContextRequirements
    Steinberg::uint32 PLUGIN_API getProcessContextRequirements() override;

    // IConnectionPoint: the controller hears of a new tail through it too.
    Steinberg::tresult PLUGIN_API connect (Steinberg::Vst::IConnectionPoint* other) override
    {
        tail.connect (other);
        return ConnectionPoint::connect (other);
    }
    // JUCE's component takes the message manager's lock as it lets go of its controller, and as it takes one from a
    // message.
    Steinberg::tresult PLUGIN_API disconnect (Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API notify (Steinberg::Vst::IMessage* message) override;

private:
    /** Runs a change of what a process call uses, holding the lock that `process` only tries. */
    template <typename Change>
    Steinberg::tresult change (Change&&);

    bool arrangementIsTaken (Steinberg::Vst::BusDirection, Steinberg::Vst::SpeakerArrangement* arrangements,
                             Steinberg::int32 count);
    Steinberg::tresult flushParameters (const Steinberg::Vst::ProcessData&);
    Steinberg::tresult playInPieces (Steinberg::Vst::ProcessData&);

    template <typename Sample>
    void point (Steinberg::Vst::ProcessData& piece, const Steinberg::Vst::ProcessData& whole, int start);

    std::atomic<Steinberg::uint32> users { 1 };
    vst3forwarding::Counted<Steinberg::Vst::IComponent> component;
    vst3forwarding::Counted<Steinberg::Vst::IAudioProcessor> audio;
    vst3forwarding::Counted<Steinberg::Vst::IProcessContextRequirements> contextRequirements;

    // JUCE's component has made the processor on this thread just now; this ends before JUCE's component does.
    vst3tail::Sender tail { processorMadeHere::take() };

    // Held while JUCE's wrapper changes what a process call uses; the audio thread only tries it. Recursive, since
    // JUCE calls the host inside such a change, and the host may answer with another call.
    std::recursive_mutex reconfiguring;

    // How deep the thread that holds the lock is in changes; a block that it plays meanwhile would meet a half-done
    // one.
    int changing = 0;
    bool active = false;

    // What JUCE's wrapper was last set up with; it starts as the wrapper does.
    Steinberg::Vst::ProcessSetup setUp { Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 1024, 44100.0 };

    // The product has two input buses and one output bus of two channels; a block with more is one that JUCE's
    // wrapper cannot map, and plays as silence.
    static constexpr int maxBuses = 4, maxChannels = 16;
    std::array<Steinberg::Vst::AudioBusBuffers, 2 * maxBuses> pieceBuses {};
    std::array<Steinberg::Vst::Sample32*, 2 * maxBuses * maxChannels> pieceChannels32 {};
    std::array<Steinberg::Vst::Sample64*, 2 * maxBuses * maxChannels> pieceChannels64 {};
};
