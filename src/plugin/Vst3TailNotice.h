#pragma once

#include <juce_events/juce_events.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <mutex>

class MvlProcessor;

/** How a VST3 host hears that the tail has changed. Only the controller can tell the host (`restartComponent`, with
    `kLatencyChanged`, on which a host reactivates the plug-in and reads its figures again, the tail among them), and
    only the component knows the processor. So the component sends the controller a message of its own through the
    connection between them, as the two are meant to talk. */
namespace vst3tail
{
/** The component's side: sends the notice to the controller that it is connected to, on the message thread, each time
    the processor says so. Made and ended on any thread, while the processor lives. */
class Sender final : private juce::ChangeListener
{
public:
    /** Without a processor it sends nothing. */
    explicit Sender (MvlProcessor*);
    ~Sender() override;
    Sender (const Sender&) = delete;
    Sender& operator= (const Sender&) = delete;

    /** The peer is the host's, and must stay alive until it is disconnected; null disconnects. The host may call this
        while it answers a notice. */
    void connect (Steinberg::Vst::IConnectionPoint* peer) noexcept;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // Held while the peer is told, so that no notice reaches a peer once it has been disconnected. Recursive, since the
    // host may disconnect, or connect again, on the same thread while it answers the notice.
    std::recursive_mutex sending;
    MvlProcessor* processor;
    Steinberg::Vst::IConnectionPoint* controller = nullptr;
};

/** The controller's side: true if the message is the component's notice, which it then passes on to the host, if
    there is a handler. */
bool handle (Steinberg::Vst::IMessage*, Steinberg::Vst::IComponentHandler*);
} // namespace vst3tail
