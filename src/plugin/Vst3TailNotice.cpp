/*
 * Carries word of a changed tail from the processor to the host in two halves. Sender listens to
 * the processor's broadcaster and, on each change, passes a message made on the stack to the
 * connected peer. On the other side, handle recognises that message by its identifier and asks the
 * host to restart the component. Sender's recursive lock guards both of its pointers, and is held
 * throughout the peer's call.
 */
#include "plugin/Vst3TailNotice.h"

#include "processor/MvlProcessor.h"

#include <atomic>
#include <cstring>

using namespace Steinberg;

namespace
{
// Both halves use this one constant, so the identifier sent and the one looked for cannot drift
// apart.
constexpr auto tailChangedId = "Marnivault tail changed";

/** A notice carries nothing but its identity. */
class NoAttributes final : public Vst::IAttributeList
{
public:
    tresult PLUGIN_API queryInterface (const TUID, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    // Setters store nothing, and getters fail without touching their output arguments.
    tresult PLUGIN_API setInt (AttrID, int64) override { return kResultFalse; }
    tresult PLUGIN_API getInt (AttrID, int64&) override { return kResultFalse; }
    tresult PLUGIN_API setFloat (AttrID, double) override { return kResultFalse; }
    tresult PLUGIN_API getFloat (AttrID, double&) override { return kResultFalse; }
    tresult PLUGIN_API setString (AttrID, const Vst::TChar*) override { return kResultFalse; }
    tresult PLUGIN_API getString (AttrID, Vst::TChar*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API setBinary (AttrID, const void*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API getBinary (AttrID, const void*&, uint32&) override { return kResultFalse; }
};

/** The notice, made on the stack for the length of one call of the peer's `notify`. */
class Notice final : public Vst::IMessage
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        QUERY_INTERFACE (iid, object, FUnknown::iid, Vst::IMessage)
        QUERY_INTERFACE (iid, object, Vst::IMessage::iid, Vst::IMessage)
        *object = nullptr;
        return kNoInterface;
    }

    // A host that keeps the message must copy it, as it lives no longer than the call.
    uint32 PLUGIN_API addRef() override { return ++users; }
    // The count starts at 1 for the stack's own hold, so balanced calls never bring it to zero,
    // and reaching zero would delete nothing.
    uint32 PLUGIN_API release() override { return --users; }

    FIDString PLUGIN_API getMessageID() override { return tailChangedId; }
    void PLUGIN_API setMessageID (FIDString) override {}
    Vst::IAttributeList* PLUGIN_API getAttributes() override { return &attributes; }

private:
    std::atomic<uint32> users { 1 };
    NoAttributes attributes;
};

} // namespace

namespace vst3tail
{
Sender::Sender (MvlProcessor* watched) : processor (watched)
{
    if (processor != nullptr)
        processor->getTailBroadcaster().addChangeListener (this);
}

Sender::~Sender()
{
    // Waits for a notice under way on another thread; a callback that gets the lock afterwards
    // finds the processor null and sends nothing.
    const std::scoped_lock lock (sending);
    if (processor != nullptr)
        processor->getTailBroadcaster().removeChangeListener (this);
    processor = nullptr;
}

void Sender::connect (Vst::IConnectionPoint* peer) noexcept
{
    const std::scoped_lock lock (sending);
    controller = peer;
}

void Sender::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const std::scoped_lock lock (sending);
    if (controller == nullptr || processor == nullptr)
        return;

    Notice notice;
    controller->notify (&notice);
}

bool handle (Vst::IMessage* message, Vst::IComponentHandler* host)
{
    const auto* id = message != nullptr ? message->getMessageID() : nullptr;
    // Compares the text, not the pointer, as the message may be a host's copy. False leaves any
    // other message to the caller.
    if (id == nullptr || std::strcmp (id, tailChangedId) != 0)
        return false;

    if (host != nullptr)
        host->restartComponent (Vst::kLatencyChanged);
    // The notice counts as handled even without a host handler to pass it to.
    return true;
}
} // namespace vst3tail
