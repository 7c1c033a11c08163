#pragma once

#include "platform/Threads.h"

#include <chrono>
#include <thread>

namespace basekit
{
/** Services for the calling thread. */
struct Thread
{
    /** The operating system's id of the thread. */
    static int getCurrentThreadId() noexcept { return platform::currentThreadId(); }

    static void sleep (int milliseconds) { std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds)); }

    /** Gives up the rest of the time slice. */
    static void yield() noexcept { std::this_thread::yield(); }
};
} // namespace basekit
