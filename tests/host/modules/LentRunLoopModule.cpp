// A module of the plug-in's kept machinery and of the run loop that its editor is lent, and nothing else, with a copy
// of JUCE of its own as the plug-in has: a host's test reaches into it where the plug-in's own file would not let it.

#include "plugin/KeptMachinery.h"
#include "plugin/Vst3LentRunLoop.h"

#include <juce_events/juce_events.h>

#include <atomic>

#include <signal.h>

// The plug-in's file has these from JUCE's wrapper.
namespace Steinberg
{
DEF_CLASS_IID (FUnknown)
DEF_CLASS_IID (Linux::IRunLoop)
DEF_CLASS_IID (Linux::IEventHandler)
} // namespace Steinberg

#define ENTRY extern "C" __attribute__ ((visibility ("default")))

ENTRY void* keepMachinery()
{
    return new KeptMachinery;
}

ENTRY void letGoOfMachinery (void* machinery)
{
    delete static_cast<KeptMachinery*> (machinery);
}

ENTRY void letGoOfMachineryOnMessageThread (void* machinery)
{
    KeptMachinery::onMessageThread ([machinery] { delete static_cast<KeptMachinery*> (machinery); });
}

namespace
{
// Whether JUCE's machinery has shut down since it was last watched, and whether SIGPIPE was then held back.
std::atomic<bool> shutDown = false, pipeSignalHeldBack = false;

/** Deleted as JUCE's machinery shuts down, on the thread that shuts it down, as JUCE's windowing system is, which
    writes to the X server then. */
struct ShutdownWatch final : juce::DeletedAtShutdown
{
    ~ShutdownWatch() override
    {
        sigset_t blocked;
        pthread_sigmask (SIG_BLOCK, nullptr, &blocked);
        pipeSignalHeldBack = sigismember (&blocked, SIGPIPE) == 1;
        shutDown = true;
    }
};
} // namespace

ENTRY void watchMachineryShutdown()
{
    shutDown = false;
    new ShutdownWatch;
}

/** Whether JUCE's machinery has shut down since it was watched with SIGPIPE held back on the thread that shut it
    down. */
ENTRY bool machineryShutDownWithoutPipeSignal()
{
    return shutDown && pipeSignalHeldBack;
}

/** Whether JUCE's message machinery lives: its message manager, whose queue a run-loop call goes on with. */
ENTRY bool machineryLives()
{
    return juce::MessageManager::getInstanceWithoutCreating() != nullptr;
}

ENTRY Steinberg::Linux::IRunLoop* makeLentRunLoop (Steinberg::Linux::IRunLoop* hostsLoop)
{
    auto* const loop = new Vst3LentRunLoop;
    loop->lend (hostsLoop);
    return loop;
}

ENTRY void endLentRunLoop (Steinberg::Linux::IRunLoop* loop)
{
    delete static_cast<Vst3LentRunLoop*> (loop);
}
