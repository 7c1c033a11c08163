// The run loop that the editor is lent, and the machinery that its calls run in, from a module of their own: a host's
// run-loop call of JUCE's handler goes on in JUCE's queue after the message that lets go of the machinery for the last
// time, as the end of the last editor does, and no host can hold that moment open in the plug-in itself.

#include "host/HostObject.h"
#include "host/HostRunLoop.h"

#include <gtest/gtest.h>
#include <pluginterfaces/gui/iplugview.h>

#include <atomic>
#include <functional>
#include <latch>
#include <stdexcept>
#include <thread>
#include <utility>

#include <dlfcn.h>
#include <unistd.h>

using namespace test;
using namespace Steinberg;

namespace
{
/** The module, loaded for as long as this lives, and its entry points. */
class LentRunLoopModule
{
public:
    LentRunLoopModule() : handle (dlopen (MVL_LENT_RUN_LOOP_MODULE, RTLD_NOW | RTLD_LOCAL))
    {
        if (handle == nullptr)
            throw std::runtime_error (dlerror());
    }
    ~LentRunLoopModule() { dlclose (handle); }
    LentRunLoopModule (const LentRunLoopModule&) = delete;
    LentRunLoopModule& operator= (const LentRunLoopModule&) = delete;

    template <typename Function>
    Function* entry (const char* name) const
    {
        auto* const found = reinterpret_cast<Function*> (dlsym (handle, name));
        if (found == nullptr)
            throw std::runtime_error (name);
        return found;
    }

private:
    void* const handle;
};

/** The module's entries that the tests call. */
struct Entries
{
    struct Calls
    {
        void* (*keep)();
        void (*letGo) (void*);
        void (*letGoOnMessageThread) (void*);
        void (*watchShutdown)();
        bool (*shutDownQuietly)();
        bool (*lives)();
        Linux::IRunLoop* (*makeLoop) (Linux::IRunLoop*);
        void (*endLoop) (Linux::IRunLoop*);
    };

    LentRunLoopModule module;
    Calls calls { module.entry<void*()> ("keepMachinery"),
                  module.entry<void (void*)> ("letGoOfMachinery"),
                  module.entry<void (void*)> ("letGoOfMachineryOnMessageThread"),
                  module.entry<void()> ("watchMachineryShutdown"),
                  module.entry<bool()> ("machineryShutDownWithoutPipeSignal"),
                  module.entry<bool()> ("machineryLives"),
                  module.entry<Linux::IRunLoop*(Linux::IRunLoop*)> ("makeLentRunLoop"),
                  module.entry<void (Linux::IRunLoop*)> ("endLentRunLoop") };
};

/** A pipe with a byte waiting in it, so that a handler registered for its end is called on every turn of the loop. */
struct ReadablePipe
{
    ReadablePipe()
    {
        if (pipe (ends) != 0 || write (ends[1], "x", 1) != 1)
            throw std::runtime_error ("pipe");
    }
    ~ReadablePipe()
    {
        close (ends[0]);
        close (ends[1]);
    }
    ReadablePipe (const ReadablePipe&) = delete;
    ReadablePipe& operator= (const ReadablePipe&) = delete;

    int ends[2];
    const int& end = ends[0];
};

/** A handler that does what it is given in its call, as JUCE's handler runs the message that the host's loop brings. */
class CallingHandler final : public HostObject<Linux::IEventHandler>
{
public:
    explicit CallingHandler (std::function<void()> inTheCall) : call (std::move (inTheCall)) {}

    void PLUGIN_API onFDIsSet (Linux::FileDescriptor) override
    {
        ++calls;
        call();
    }

    std::atomic<int> calls = 0;

private:
    std::function<void()> call;
};
} // namespace

// A host's run-loop call in which the machinery's last share is let go of finds the machinery there until it returns,
// whether another thread lets go of it as the editor's end does, or a host's call that another thread makes on the
// message thread, as one that ends the last instance after the host has left the module; the machinery ends as the call
// returns, on the host's thread and with SIGPIPE still held back there, as its end writes to the X server. A host that
// enters the module again in the call meanwhile has the same machinery go on, until it leaves again.
TEST (Vst3LentRunLoopThreads, TheMachineryLetGoOfInTheMiddleOfARunLoopCallOutlastsTheCall)
{
    const Entries module;
    const auto& its = module.calls;
    const ReadablePipe readable;
    for (const bool onMessageThread : { false, true })
        for (const bool enteredAgain : { false, true })
        {
            SCOPED_TRACE (testing::Message() << "let go of on the message thread " << onMessageThread
                                             << ", entered again " << enteredAgain);
            void* machinery = its.keep();
            ASSERT_TRUE (its.lives());
            its.watchShutdown();
            void* again = nullptr;
            bool livedAfterTheLetGo = false;
            CallingHandler handler (
                [&]
                {
                    std::jthread (onMessageThread ? its.letGoOnMessageThread : its.letGo,
                                  std::exchange (machinery, nullptr))
                        .join();
                    livedAfterTheLetGo = its.lives();
                    if (enteredAgain)
                        again = its.keep();
                });
            HostRunLoop hosts;
            auto* const lent = its.makeLoop (&hosts);
            ASSERT_EQ (lent->registerEventHandler (&handler, readable.end), kResultTrue);

            EXPECT_TRUE (hosts.runUntil ([&] { return handler.calls > 0; }));
            EXPECT_TRUE (livedAfterTheLetGo);
            EXPECT_EQ (its.lives(), enteredAgain);
            if (again != nullptr)
                its.letGo (again);
            else
                EXPECT_TRUE (its.shutDownQuietly());
            EXPECT_FALSE (its.lives());

            EXPECT_EQ (lent->unregisterEventHandler (&handler), kResultTrue);
            its.endLoop (lent);
        }
}

// Run-loop calls that overlap, one inside the other or on two of the host's threads, keep the machinery that is let
// go of in one of them until the last of them has returned, which then ends it with SIGPIPE held back.
TEST (Vst3LentRunLoopThreads, TheMachineryLetGoOfInOverlappingRunLoopCallsOutlastsTheLastOfThem)
{
    const Entries module;
    const auto& its = module.calls;
    const ReadablePipe readable;
    for (const bool onAnotherThread : { false, true })
    {
        SCOPED_TRACE (testing::Message() << "the second call on another thread " << onAnotherThread);
        void* machinery = its.keep();
        its.watchShutdown();
        const auto letGoElsewhere = [&] { std::jthread (its.letGo, std::exchange (machinery, nullptr)).join(); };
        bool livedInTheFirstCall = false;
        std::latch entered (1), leave (1);
        std::jthread other;
        HostRunLoop hosts;
        CallingHandler handler (
            [&]
            {
                const bool first = handler.calls == 1;
                if (!first && !onAnotherThread)
                    return letGoElsewhere();
                if (!first)
                {
                    entered.count_down();
                    return leave.wait();
                }
                if (onAnotherThread)
                {
                    other = std::jthread ([&] { hosts.callEveryOne(); });
                    entered.wait();
                    return letGoElsewhere();
                }
                hosts.callEveryOne();
                livedInTheFirstCall = its.lives();
            });
        auto* const lent = its.makeLoop (&hosts);
        ASSERT_EQ (lent->registerEventHandler (&handler, readable.end), kResultTrue);

        EXPECT_TRUE (hosts.runUntil ([&] { return handler.calls > 0; }));
        if (onAnotherThread)
        {
            EXPECT_TRUE (its.lives());
            leave.count_down();
            other.join();
        }
        else
            EXPECT_TRUE (livedInTheFirstCall);
        EXPECT_FALSE (its.lives());
        EXPECT_TRUE (its.shutDownQuietly());

        EXPECT_EQ (lent->unregisterEventHandler (&handler), kResultTrue);
        its.endLoop (lent);
    }
}
