#pragma once

#include <pluginterfaces/gui/iplugview.h>

#include <atomic>
#include <memory>
#include <mutex>

/** The run loop that JUCE's view is handed in place of the one that the host's frame lends. JUCE's view registers the
    handlers of its X connection's file and of its own messages with it; their calls read from the X server, paint and
    flush on the host's thread, where a write that finds the server gone would raise SIGPIPE and end a host that does
    not ignore it, before the plug-in's handling of a lost display runs. So each handler is registered with the host's
    loop through a relay of its own, which makes the handler's calls with SIGPIPE held back (see
    platform::WithoutPipeSignal): the write fails instead, and the loss is handled as on the plug-in's own thread.
    JUCE's machinery, which those calls run in, outlasts each of them (see KeptMachinery::RunLoopCall).

    One relay per handler, registered with the loop that the host lent as the handler was registered, and
    unregistered from that same loop, once, as the handler is unregistered or as this ends: the host is asked to
    unregister only what it took. A relay whose handler has been unregistered calls it no more until it is
    registered again, and lives on at least as long as this does, for a host that keeps no count and calls it late.
    A handler may be unregistered in the middle of its own call, as a lost display is in the call that finds it, and
    end there, as JUCE's do with the last of their users whatever their count: nothing of it is touched once its
    call has returned. The relays hold a reference to their handler while it is registered, and a host that counts
    takes its own references to them, as the interface's rules have it.

    As this ends, a relay ends with the host's last release, or at once if the host holds none by then. A host's
    loop that took a relay without a reference of its own (its count did not grow as the loop took it), or that
    released it below what it took, may still call it after that, so such a relay outlives this: it calls nothing,
    is never armed again, and is kept until the module's statics end, as its code is unloaded or the process exits.
    So what is kept is one small relay for each of JUCE's handlers that such a host took in each view, no more.

    It lives as long as the view that owns it: JUCE's view takes a reference each time it asks its frame for the loop
    and gives none back, so its count is kept but ends nothing. Any thread; the host's loop is called outside the
    turn, as the host may call a relay back, or the relay's handler register or unregister, in the middle of its
    answer. */
class Vst3LentRunLoop final : public Steinberg::Linux::IRunLoop
{
public:
    Vst3LentRunLoop();
    ~Vst3LentRunLoop();
    Vst3LentRunLoop (const Vst3LentRunLoop&) = delete;
    Vst3LentRunLoop& operator= (const Vst3LentRunLoop&) = delete;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++users; }
    Steinberg::uint32 PLUGIN_API release() override { return --users; }

    Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler,
                                                        Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler,
                                                 Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override;

    /** The host's loop from now on, of which it takes a reference of its own, or none; the handlers registered before
        stay with the loop that they were registered with. */
    void lend (Steinberg::Linux::IRunLoop* hostsLoop);

    /** Whether the host has lent a loop. */
    bool isLent();

private:
    /** The relays of either kind, each with the host's loops that took it (see the source). */
    struct Relays;

    /** Registers `handler` through its relay with the loop lent now, by `registration`. */
    template <typename Handler, typename Registration>
    Steinberg::tresult registerThrough (Handler* handler, Registration&& registration);

    /** Unregisters `handler`'s relay from each loop that took it, by `unregistration`. */
    template <typename Handler, typename Unregistration>
    Steinberg::tresult unregisterThrough (Handler* handler, Unregistration&& unregistration);

    std::atomic<Steinberg::uint32> users { 0 };
    // Under the turn: the loop lent now, which it holds a reference to, and every relay made.
    std::mutex turn;
    Steinberg::Linux::IRunLoop* lent = nullptr;
    const std::unique_ptr<Relays> relays;
};
