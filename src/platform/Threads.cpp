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
} // namespace platform
