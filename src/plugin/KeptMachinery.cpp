#include "plugin/KeptMachinery.h"

#include "core/memory/Lasting.h"

#include "platform/System.h"
#include "platform/Threads.h"

#include <juce_core/system/juce_TargetPlatform.h>

// The message thread opens JUCE's connection to the display, whose class comes only with the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace
{
/** JUCE's message thread, started if it was not, taking no SIGPIPE: it writes to the X server, which may have died
   since the thread last looked, and a process that takes the signal ends. The write fails instead, and Xlib hands the
    connection to the handlers of a broken one (see DisplayLossGuard). The threads that it starts take none either. */
juce::SharedResourcePointer<juce::MessageThread> startMessageThread()
{
    const platform::WithoutPipeSignal quiet;
    return {};
}

// Half a million instances and requests before a host could bring JUCE's count to zero.
constexpr std::size_t heldCounts = std::size_t { 1 } << 20;

/** JUCE's message machinery, made at once and deleted at the end unless others still use it. */
class Machinery
{
public:
    Machinery() { juce::initialiseJuce_GUI(); }

    ~Machinery()
    {
        if (deleteAtEnd && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            juce::shutdownJuce_GUI();
    }

    bool deleteAtEnd = true;
};

/** A call that the message thread runs for a thread that waits for it, and the calls that each of the two hands the
    other meanwhile. One of the two runs at a time; the other waits, and runs what it is handed. While the message
    thread waits, it also runs the calls of other threads that wait for it: one of those may hold what the thread that
    it waits for needs, such as a host's own lock. Shared by the two threads, so that neither ends it while the other
    still uses it. */
class Exchange : public std::enable_shared_from_this<Exchange>
{
public:
    /** A call, and what it threw, for the thread that handed it over. */
    struct Job
    {
        void (*call) (void*);
        void* context;
        std::exception_ptr thrown = nullptr;
        bool done = false;

        void run() noexcept
        {
            try
            {
                call (context);
            }
            catch (...)
            {
                thrown = std::current_exception();
            }
        }

        void rethrow() const
        {
            if (thrown)
                std::rethrow_exception (thrown);
        }
    };

    explicit Exchange (Job first) : call (first) {}

    /** The waiting thread, once the message for runCall() is posted: the message thread may run the call before it
        comes to that message. */
    void offer()
    {
        const std::scoped_lock lock (turn);
        if (!started)
            waiting.push_back (shared_from_this());
        changed.notify_all();
    }

    /** The message thread: runs the call, unless it has already, and whatever it hands back runs on the waiting
        thread. */
    void runCall()
    {
        {
            const std::scoped_lock lock (turn);
            if (std::exchange (started, true))
                return;
            std::erase_if (waiting, [this] (const auto& offered) { return offered.get() == this; });
        }

        run (call, messageThreadRuns);
        const std::scoped_lock lock (turn);
        call.done = true;
        changed.notify_all();
    }

    /** The waiting thread: runs what is handed to it until the call is done. */
    void awaitCall()
    {
        std::unique_lock lock (turn);
        serveUntil (lock, call, &Exchange::forCaller, callerRuns);
        lock.unlock();
        call.rethrow();
    }

    /** The thread that runs now hands `job` over to the other one, and runs what is handed back until it is done. */
    static void handOver (Job& job, bool toMessageThread)
    {
        auto& exchange = *(toMessageThread ? callerRuns : messageThreadRuns);
        std::unique_lock lock (turn);
        exchange.*(toMessageThread ? &Exchange::forMessageThread : &Exchange::forCaller) = &job;
        if (toMessageThread)
            handedToMessageThread.push_back (&exchange);
        changed.notify_all();
        if (toMessageThread)
            exchange.serveUntil (lock, job, &Exchange::forCaller, callerRuns);
        else
            exchange.serveUntil (lock, job, &Exchange::forMessageThread, messageThreadRuns);
    }

    /** The plug-in's message thread, outside any call that it runs for another thread: runs `job` on a thread of its
        own, and meanwhile the calls that other threads wait for, until it is done. */
    static void runAside (Job& job)
    {
        const auto finish = [&job]
        {
            job.run();
            const std::scoped_lock lock (turn);
            job.done = true;
            changed.notify_all();
        };

        std::jthread aside;
        try
        {
            aside = std::jthread (finish);
        }
        catch (const std::system_error&)
        {
            return finish();
        }

        std::unique_lock lock (turn);
        while (!job.done)
            if (!runNextWaiting (lock))
                changed.wait (lock);
    }

    // The exchange whose call the message thread runs now, or that handed the waiting thread the job that it runs
    // now. Trivially destructible, so that they keep no module loaded; and in the storage that every thread has from
    // its start, not in a block made for the module as a host's thread first calls here, which that thread would
    // carry on after the host has closed the module.
    static inline thread_local Exchange* messageThreadRuns [[gnu::tls_model ("initial-exec")]] = nullptr;
    static inline thread_local Exchange* callerRuns [[gnu::tls_model ("initial-exec")]] = nullptr;

private:
    void serveUntil (std::unique_lock<std::mutex>& lock, const Job& awaited, Job* Exchange::*handed, Exchange*& runs)
    {
        const bool onMessageThread = handed == &Exchange::forMessageThread;
        while (!awaited.done)
        {
            auto [from, job] =
                onMessageThread ? handedToThisThread() : std::pair { this, std::exchange (this->*handed, nullptr) };
            if (job != nullptr)
            {
                lock.unlock();
                from->run (*job, runs);
                lock.lock();
                job->done = true;
                changed.notify_all();
            }
            else if (!onMessageThread || !runNextWaiting (lock))
                changed.wait (lock);
        }
    }

    /** The message thread: takes a job that a thread for which it runs a call hands to it, this exchange's first. It
        may be in the middle of another call, which it runs for a thread that waits for what the first thread holds,
        such as a host's lock that both threads' frames take: the first thread's job runs in the middle of it. */
    std::pair<Exchange*, Job*> handedToThisThread()
    {
        if (handedToMessageThread.empty())
            return { this, nullptr };
        auto found = std::ranges::find (handedToMessageThread, this);
        if (found == handedToMessageThread.end())
            found = handedToMessageThread.begin();
        auto* const from = *found;
        handedToMessageThread.erase (found);
        return { from, std::exchange (from->forMessageThread, nullptr) };
    }

    /** The message thread: runs the first call that waits for it; says whether there was one. */
    static bool runNextWaiting (std::unique_lock<std::mutex>& lock)
    {
        if (waiting.empty())
            return false;

        const auto exchange = waiting.front();
        lock.unlock();
        exchange->runCall();
        lock.lock();
        return true;
    }

    void run (Job& job, Exchange*& runs)
    {
        const auto before = std::exchange (runs, this);
        job.run();
        runs = before;
    }

    // One turn for every exchange, so that the message thread can wait for any of them.
    static inline std::mutex turn;
    // Left as it is by the process's exit: its end waits for the threads that wait on it, and the message thread may
    // wait for good for an answer of the host's that never comes.
    static inline miniwl::Lasting<std::condition_variable> lasting;
    static inline std::condition_variable& changed = lasting.value;
    // The exchanges whose calls wait for the message thread, in the order they came; those whose threads have handed
    // it a job in the middle of its call, which it runs while it waits.
    static inline std::deque<std::shared_ptr<Exchange>> waiting;
    static inline std::vector<Exchange*> handedToMessageThread;

    Job call;
    bool started = false;
    Job* forMessageThread = nullptr;
    Job* forCaller = nullptr;
};
} // namespace

/** Keeps the host alive when the X server goes away.

    Xlib hands a broken connection first to the process's I/O error handler, whose default ends the process, and then
    to the display's exit handler, whose default ends it too. The process is the host's, with every other track in it.
    So the broken connection of JUCE's display is left to the exit handler here, which returns; other displays go on
    to the handler that the host had. Once the display is marked as broken, every call on it returns at once, JUCE's
    close at unloading among them. Only JUCE's message thread still waits on the connection, and would find it
    readable for good, so it stops watching it. A handler that another module sets later hands on to this one what is
    not its own, for as long as that module lives; the plug-in's file then stays loaded when it is unloaded. No window
    can be made on a broken connection, and the formats' entries open no editor once it has broken.

    Made and ended on one thread at a time, after the display has been opened and after it has been closed. */
class DisplayLossGuard
{
public:
    DisplayLossGuard() = default;
    DisplayLossGuard (const DisplayLossGuard&) = delete;
    DisplayLossGuard& operator= (const DisplayLossGuard&) = delete;

    void guard (::Display* display)
    {
        guarded = display;
        XSetIOErrorExitHandler (display, stopWatching, nullptr);
        hostsHandler = XSetIOErrorHandler (onBrokenConnection);
    }

    ~DisplayLossGuard()
    {
        if (guarded == nullptr)
            return;

        // A handler that another module set after this one stays; it must not be taken away.
        if (const auto current = XSetIOErrorHandler (hostsHandler); current != onBrokenConnection)
        {
            XSetIOErrorHandler (current);
            keepModuleLoaded();
        }

        guarded = nullptr;
    }

    /** Keeps the module loaded for good if another module has set a handler since this one. */
    void keepModuleIfHandedOn() const
    {
        if (guarded == nullptr)
            return;

        // Xlib only tells by setting: this one is set for as long as it takes to read the other.
        if (const auto current = XSetIOErrorHandler (onBrokenConnection); current != onBrokenConnection)
        {
            XSetIOErrorHandler (current);
            keepModuleLoaded();
        }
    }

    /** Any thread: whether the guarded display's connection has broken. */
    static bool isLost() noexcept { return lost.load(); }

private:
    // Handlers hand the connections that are not theirs on to the one they replaced, so a later one may call this code
    // after the module has been unloaded. The module stays loaded instead, and this code then hands every connection on
    // to the host's handler. The loader unloads a module whose end has begun whatever it is asked then, so this is done
    // before: at the module's exit call, or where the host may unload it next.
    static void keepModuleLoaded() { platform::keepModuleLoaded(); }

    static int onBrokenConnection (::Display* display)
    {
        const auto before = hostsHandler.load();
        return display == guarded || before == nullptr ? 0 : before (display);
    }

    static void stopWatching (::Display* display, void*)
    {
        lost = true;
        juce::LinuxEventLoop::unregisterFdCallback (ConnectionNumber (display));

        // Xlib leaves the display locked for this thread, as for a process that is about to end; the close at
        // unloading, on another thread, would wait for it for good.
        XUnlockDisplay (display);
    }

    // The handlers are the process's, and Xlib calls them with no data of ours, on the thread that finds a connection
    // broken.
    static inline std::atomic<::Display*> guarded = nullptr;
    static inline std::atomic<XIOErrorHandler> hostsHandler = nullptr;
    static inline std::atomic<bool> lost = false;
};

/** Its parts end in the reverse order. The module's formats share them, and so does a call on the message thread
    meanwhile (see KeptMachinery::runWhereLockIsFree()). */
class KeptMachinery::Parts
{
public:
    // The message thread has opened the display before its start returns.
    Parts()
    {
        if (auto* windows = juce::XWindowSystem::getInstanceWithoutCreating())
            if (auto* display = windows->getDisplay())
                displayLoss.guard (display);
    }

    // An instance that a host failed to end still needs the machinery.
    ~Parts() { machinery.deleteAtEnd = messageThread.getReferenceCount() == 1; }

    void keepModuleIfHandedOn() const { displayLoss.keepModuleIfHandedOn(); }

    /** The parts that the module keeps, made if it keeps none. */
    static std::shared_ptr<Parts> share()
    {
        const std::scoped_lock lock (counting);
        auto parts = kept.lock();
        if (parts == nullptr)
        {
            parts = std::shared_ptr<Parts> (new Parts);
            kept = parts;
        }
        return parts;
    }

    /** Lets go of `parts`, which end here if they were the last. Every share of them is let go of in turn with the
        counts: once the last is gone, keptNow() finds none, and a call that then counts for itself must find them
        ended, not ending under the instance whose end it runs. */
    static void letGo (std::shared_ptr<Parts>& parts)
    {
        inTurn ([&] { release (parts); });
    }

    /** In the counting turn: lets go of `parts`; the last share, while a host's run-loop call runs JUCE's code, is
        kept until the last of those calls ends. A share taken meanwhile finds the same parts. */
    static void release (std::shared_ptr<Parts>& parts)
    {
        if (parts != nullptr && parts.use_count() == 1 && runLoopCalls > 0)
            endingAfterTheCalls = std::move (parts);
        parts.reset();
    }

    /** A host's run-loop call begins or ends; the end of the last ends the parts that were let go of meanwhile. */
    static void runLoopCallBegins()
    {
        inTurn ([] { ++runLoopCalls; });
    }
    static void runLoopCallEnds()
    {
        inTurn (
            []
            {
                if (--runLoopCalls == 0)
                    endingAfterTheCalls.reset();
            });
    }

    /** The parts that the module keeps, if it keeps any. */
    static std::shared_ptr<Parts> keptNow()
    {
        const std::scoped_lock lock (counting);
        return kept.lock();
    }

    /** Runs a change of JUCE's count of the users of its machinery that meets no change of the parts' own counts. */
    template <typename Change>
    static void inTurn (Change&& change)
    {
        const std::scoped_lock lock (counting);
        change();
    }

private:
    static inline std::mutex counting;
    static inline std::weak_ptr<Parts> kept;
    // In the counting turn: the host's run-loop calls in JUCE's code now, and the parts let go of in the middle of
    // them. The process's exit leaves the parts as they are, as a call may never return.
    static inline long runLoopCalls = 0;
    static inline miniwl::Lasting<std::shared_ptr<Parts>> lastingEnding;
    static inline std::shared_ptr<Parts>& endingAfterTheCalls = lastingEnding.value;

    // First, so that it lets go of the handlers after the display is closed.
    DisplayLossGuard displayLoss;
    Machinery machinery;
    const std::unique_ptr<juce::ScopedJuceInitialiser_GUI[]> counts =
        std::make_unique<juce::ScopedJuceInitialiser_GUI[]> (heldCounts);
    const juce::SharedResourcePointer<juce::MessageThread> messageThread = startMessageThread();
};

KeptMachinery::KeptMachinery() : parts (Parts::share()) {}

KeptMachinery::~KeptMachinery()
{
    Parts::letGo (parts);
}

KeptMachinery::RunLoopCall::RunLoopCall()
{
    Parts::runLoopCallBegins();
}

KeptMachinery::RunLoopCall::~RunLoopCall()
{
    Parts::runLoopCallEnds();
}

void KeptMachinery::keepModuleIfHandedOn() const
{
    parts->keepModuleIfHandedOn();
}

bool KeptMachinery::displayIsLost() noexcept
{
    return DisplayLossGuard::isLost();
}

void KeptMachinery::runWhereLockIsFree (void (*call) (void*), void* context, void (*beforeWaiting) (void*),
                                        void* beforeWaitingContext)
{
    // The message thread waits for this one in the middle of a call that it runs for it, and runs this one too.
    const bool handedOver = Exchange::callerRuns != nullptr;
    auto* const manager = juce::MessageManager::getInstanceWithoutCreating();
    if (!handedOver && (manager == nullptr || manager->currentThreadHasLockedMessageManager()))
        return call (context);

    if (beforeWaiting != nullptr)
        beforeWaiting (beforeWaitingContext);

    if (handedOver)
    {
        Exchange::Job job { call, context };
        Exchange::handOver (job, true);
        return job.rethrow();
    }

    // Held on this thread, so that a call that ends the last instance leaves the end of the message thread and of the
    // machinery to this one: the parts that the module keeps, whose end a host that leaves the module meanwhile leaves
    // to this call; or, once the host has left, a count and the thread, held as JUCE's instances hold them. JUCE counts
    // the users of its machinery without a lock, so that count takes turns with those of the parts.
    struct Holds
    {
        Holds() : parts (Parts::keptNow())
        {
            if (parts == nullptr)
                Parts::inTurn (
                    [this]
                    {
                        machinery.emplace();
                        thread.emplace (startMessageThread());
                    });
        }

        ~Holds()
        {
            Parts::inTurn (
                [this]
                {
                    thread.reset();
                    machinery.reset();
                    Parts::release (parts);
                });
        }

        Holds (const Holds&) = delete;
        Holds& operator= (const Holds&) = delete;

        std::shared_ptr<Parts> parts;
        std::optional<juce::ScopedJuceInitialiser_GUI> machinery;
        std::optional<juce::SharedResourcePointer<juce::MessageThread>> thread;
    } const holds;

    // The message cannot be posted while the machinery is ending.
    const auto exchange = std::make_shared<Exchange> (Exchange::Job { call, context });
    if (!juce::MessageManager::callAsync ([exchange] { exchange->runCall(); }))
        return call (context);

    exchange->offer();
    exchange->awaitCall();
}

void KeptMachinery::runStandingIn (void (*call) (void*), void* context)
{
    // A host's thread is the message thread only while JUCE's host-driven loop is up, so a share of the loop taken
    // there changes nothing but when the loop ends. JUCE's own thread would stop itself, and a call run where no
    // message could reach the message thread has no loop to keep.
    auto* const manager = juce::MessageManager::getInstanceWithoutCreating();
    std::optional<juce::SharedResourcePointer<juce::HostDrivenEventLoop>> loop;
    if (manager != nullptr && manager->isThisTheMessageThread()
        && dynamic_cast<juce::MessageThread*> (juce::Thread::getCurrentThread()) == nullptr)
        loop.emplace();
    call (context);
}

void KeptMachinery::runOnCallersThread (void (*call) (void*), void* context)
{
    // A host's thread that waits for the message thread may hold what the host needs to answer. A host's own message
    // thread, into whose run loop JUCE's messages go, is not one of JUCE's threads, and answers on its own thread.
    Exchange::Job job { call, context };
    if (Exchange::messageThreadRuns != nullptr)
        Exchange::handOver (job, false);
    else if (dynamic_cast<juce::MessageThread*> (juce::Thread::getCurrentThread()) != nullptr)
        Exchange::runAside (job);
    else
        return call (context);
    job.rethrow();
}
