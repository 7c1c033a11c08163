#include "platform/Threads.h"

#include <csignal>
#include <pthread.h>
#include <type_traits>
#include <unistd.h>

namespace platform
{
int currentThreadId() noexcept
{
    return ::gettid();
}

static_assert (std::is_same_v<pthread_key_t, unsigned>);

ThreadEndCall::ThreadEndCall (Function function) noexcept
{
    watching = pthread_key_create (&key, function) == 0;
}

ThreadEndCall::~ThreadEndCall()
{
    if (watching)
        pthread_key_delete (key);
}

void ThreadEndCall::watchThisThread (void* value) noexcept
{
    if (watching)
        pthread_setspecific (key, value);
}

void* ThreadEndCall::valueOfThisThread() const noexcept
{
    return watching ? pthread_getspecific (key) : nullptr;
}

namespace
{
sigset_t pipeSignal() noexcept
{
    sigset_t signals;
    sigemptyset (&signals);
    sigaddset (&signals, SIGPIPE);
    return signals;
}

bool pipeSignalIsPending() noexcept
{
    sigset_t pending;
    return sigpending (&pending) == 0 && sigismember (&pending, SIGPIPE) == 1;
}

bool pipeSignalEndsTheProcess() noexcept
{
    struct sigaction action
    {};
    return sigaction (SIGPIPE, nullptr, &action) == 0 && (action.sa_flags & SA_SIGINFO) == 0
           && action.sa_handler == SIG_DFL;
}
} // namespace

// A new thread starts with the mask of the thread that starts it. A write's SIGPIPE goes to the thread that wrote, and
// stays pending there while it is blocked. Only the signal's own bit is given back, as the thread may have changed the
// others meanwhile; and a signal raised meanwhile is dropped only where it would end the process, so that a handler of
// the host's still sees it.
WithoutPipeSignal::WithoutPipeSignal() noexcept
{
    const auto signals = pipeSignal();
    sigset_t before;
    pthread_sigmask (SIG_BLOCK, &signals, &before);
    blockedBefore = sigismember (&before, SIGPIPE) == 1;
    pendingBefore = pipeSignalIsPending();
}

WithoutPipeSignal::~WithoutPipeSignal()
{
    const auto signals = pipeSignal();
    if (!pendingBefore && pipeSignalIsPending() && pipeSignalEndsTheProcess())
    {
        constexpr timespec now {};
        sigtimedwait (&signals, nullptr, &now);
    }
    if (!blockedBefore)
        pthread_sigmask (SIG_UNBLOCK, &signals, nullptr);
}
} // namespace platform
