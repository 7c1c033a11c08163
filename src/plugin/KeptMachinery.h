#pragma once

#include <memory>
#include <type_traits>

/** JUCE's message machinery (the message manager, its queue, its run loop and the message thread), kept from the first
    instance of a module to the module's end.

    JUCE counts the users of its machinery in a plain int, and deletes the machinery when the count comes back to zero.
    Its wrappers count each instance (and, in VST3, each request to the factory) on the thread that the host uses for
    it, and an instance counts itself out on the thread that ends it. Two threads that count at once can lose one of
    their counts. A lost count later brings the count to zero while an instance still lives: the machinery is deleted
    under the running message thread and under every instance that still uses it. Those calls are the host's own, so
    nothing can make the counts take turns. So the module keeps the machinery itself:
    - It counts itself so many times over that no run of lost counts can bring the count to zero: a count that is lost
      undoes at most the counts made meanwhile, so the count strays from the truth by at most the number of counts ever
      made, and that is two for each instance and for each request.
    - It holds the message thread. Otherwise the last instance to end would stop the thread, and that marks the
      manager, which now stays, as quitting, so that no message could be posted to the thread that the next instance
      starts.
    - At its end it stops the thread, takes its counts back and deletes the machinery itself, whatever the count then
      says, so that no thread outlives the module; unless an instance that the host failed to end still needs it. An
      end that comes in the middle of a host's run-loop call is made as the call returns (see RunLoopCall).

    Made and ended on any one thread at a time. */
class KeptMachinery
{
public:
    KeptMachinery();
    ~KeptMachinery();
    KeptMachinery (const KeptMachinery&) = delete;
    KeptMachinery& operator= (const KeptMachinery&) = delete;

    /** Keeps the module loaded until the process ends if a handler of a broken X connection that another module has
        set since the machinery's own may hand connections on to it. For the last call that a format has before the
        host may unload the module; the machinery's end does it too, should that come before the unloading. */
    void keepModuleIfHandedOn() const;

    /** Held by a host's thread while it runs one of JUCE's handlers for the host's run loop, which dispatches JUCE's
        messages and its display's events there. Such a call goes on in JUCE's queue after the message in which the
        last share of the machinery is let go of has returned, as the end of the last editor is; and the machinery's
        end cannot wait for the host's thread, as it waits for JUCE's own message thread. So the machinery outlasts
        every such call: the last share let go of meanwhile, on any thread, is kept, and the machinery ends as the last
        of the calls ends, on that call's thread, once JUCE's code has returned. Any thread. */
    class RunLoopCall
    {
    public:
        RunLoopCall();
        ~RunLoopCall();
        RunLoopCall (const RunLoopCall&) = delete;
        RunLoopCall& operator= (const RunLoopCall&) = delete;
    };

    /** Any thread, without waiting: whether the connection of JUCE's display has broken, as when the X server goes
        away. No window can be made on it then, and JUCE's attempt to make one brings the host down. */
    static bool displayIsLost() noexcept;

    /** Any thread: runs `call` where JUCE's message manager lock is taken without waiting, and returns when it has.
        That is the calling thread if it is the message thread, if it holds the lock, or if there is no message
        manager or no message can reach it; otherwise the message thread, while the calling thread waits.

        JUCE's lock, taken on another thread, waits for the message thread to answer a message of its own, and can
        then return and destroy the event that it waited on while the message thread is still signalling it: the
        message thread then uses a destroyed condition variable, and can bring the host down. A call run here keeps
        its message alive for as long as either thread uses it. So every call of a host that would take the lock in
        JUCE's wrapper is made here. Whatever the call ends of JUCE's machinery, as the last instance does, ends on
        the calling thread, as it would without this, even if the host leaves the module meanwhile. What the call
        throws is thrown again on the calling thread.

        While the calling thread waits, it runs what the call hands back to it (see onCallersThread()), and what it
        asks of this meanwhile runs on the message thread, which waits for it then. While the message thread waits
        for one thread, it runs the calls that other threads make here: they may hold what that thread waits for; and
        what the threads of the calls around the one it waits in ask of it, as one of those may hold what the other
        waits for. So a call may run in the middle of another: one that would end what the other goes on with leaves
        that to the other's end (see Vst3View). */
    template <typename Call>
    static void onMessageThread (Call&& call)
    {
        runWhereLockIsFree (callOf<Call>, contextOf (call), nullptr, nullptr);
    }

    /** As onMessageThread(), and runs `beforeWaiting` on the calling thread once it has found that `call` runs on
        another, before it waits: for a lock that keeps which thread stands in for the message thread as it is while
        this looks, and that the message thread may need meanwhile. */
    template <typename Call, typename BeforeWaiting>
    static void onMessageThread (Call&& call, BeforeWaiting&& beforeWaiting)
    {
        runWhereLockIsFree (callOf<Call>, contextOf (call), callOf<BeforeWaiting>, contextOf (beforeWaiting));
    }

    /** The message thread: runs `call`, and where a host's thread stands in for the message thread (JUCE's own is
        stopped meanwhile), keeps it standing in until `call` returns, even where `call` ends what had it stand in.
        For a close: JUCE's editor starts JUCE's message thread again as it ends, before its window has gone, and
        the message thread then runs into the window that the close is destroying. */
    template <typename Call>
    static void standingInThroughout (Call&& call)
    {
        runStandingIn (callOf<Call>, contextOf (call));
    }

    /** Any thread: runs `call` on the thread for which the calling thread, the message thread, runs a call of
        onMessageThread() now, while the message thread waits for it. For the calls back into the host that JUCE's
        wrapper makes in the middle of a host's call: the host has them on the thread that made its call, as it would
        without onMessageThread(). The plug-in's own message thread, outside any such call, runs `call` on a thread
        made for it, and meanwhile the calls that other threads make with onMessageThread(), as for the calls that
        JUCE's editor makes into the host as it resizes itself: the host may hold what it needs to answer on one of
        those threads. Any other thread runs `call` itself. What the call throws is thrown again on the calling
        thread. */
    template <typename Call>
    static void onCallersThread (Call&& call)
    {
        runOnCallersThread (callOf<Call>, contextOf (call));
    }

private:
    template <typename Call>
    static void callOf (void* held)
    {
        (*static_cast<std::remove_reference_t<Call>*> (held))();
    }

    template <typename Call>
    static void* contextOf (Call& call)
    {
        return const_cast<void*> (static_cast<const void*> (&call));
    }

    static void runWhereLockIsFree (void (*call) (void*), void* context, void (*beforeWaiting) (void*),
                                    void* beforeWaitingContext);
    static void runOnCallersThread (void (*call) (void*), void* context);
    static void runStandingIn (void (*call) (void*), void* context);

    class Parts;
    std::shared_ptr<Parts> parts;
};
