#include "platform/Threads.h"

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
} // namespace

// A new thread starts with the mask of the thread that starts it. A write's SIGPIPE goes to the thread that wrote, and
// stays pending there while it is blocked.
WithoutPipeSignal::WithoutPipeSignal() noexcept
{
    const auto signals = pipeSignal();
    pthread_sigmask (SIG_BLOCK, &signals, &before);
    pendingBefore = pipeSignalIsPending();
}

WithoutPipeSignal::~WithoutPipeSignal()
{
    if (!pendingBefore && pipeSignalIsPending())
    {
        const auto signals = pipeSignal();
        constexpr timespec now {};
        sigtimedwait (&signals, nullptr, &now);
    }
    pthread_sigmask (SIG_SETMASK, &before, nullptr);
}
} // namespace platform
