#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace test
{
/** A pipe that nobody writes to, whose opening for reading waits for a writer. So that a test of code that must not
    open it fails instead of hanging, writers come after `patience` all the same, and the pipe remembers whether a
    reader was waiting for one.
*/
class UnansweredPipe
{
public:
    explicit UnansweredPipe (const juce::File& where, std::chrono::seconds patience = std::chrono::seconds (20))
        : file (where)
    {
        if (::mkfifo (file.getFullPathName().toRawUTF8(), 0600) != 0)
            throw std::runtime_error ("mkfifo failed");

        writer = std::jthread (
            [this, patience] (std::stop_token stop)
            {
                std::mutex lock;
                std::condition_variable_any stopped;
                std::unique_lock held (lock);
                std::chrono::milliseconds wait = patience;

                // Every reader that comes later is let go too, a little later.
                while (!stopped.wait_for (held, stop, wait, [&] { return stop.stop_requested(); }))
                {
                    if (const int end = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK); end >= 0)
                    {
                        waited = true;
                        ::close (end);
                    }
                    wait = std::chrono::milliseconds (50);
                }
            });
    }

    /** True if a reader waited for the writer. */
    bool wasWaitedFor() const noexcept { return waited; }

    const juce::File file;

private:
    std::atomic<bool> waited { false };
    std::jthread writer;
};
} // namespace test
