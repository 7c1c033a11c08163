#include "platform/Threads.h"

#include <unistd.h>

namespace platform
{
int currentThreadId() noexcept
{
    return ::gettid();
}
} // namespace platform
