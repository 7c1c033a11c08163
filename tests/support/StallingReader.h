#pragma once

#include "processor/MvlController.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace test
{
/** Reads files as the controller does, but stalls on one, as a network folder that has stopped answering does, until
    let go. A stall that outlasts a bound lets go by itself and is counted, so that a test whose message thread waits
    on it fails instead of hanging.
*/
class StallingReader
{
public:
    explicit StallingReader (const juce::File& fileThatStalls) : state (std::make_shared<State>())
    {
        state->stalls = fileThatStalls;
    }

    ~StallingReader() { letGo(); }

    StallingReader (const StallingReader&) = delete;
    StallingReader& operator= (const StallingReader&) = delete;

    /** For `MvlController::readFile`. It may outlive this object, on a thread left to itself. */
    MvlController::FileReader reader() const
    {
        return [state = state] (const juce::File& file, miniwl::ByteArray& contents)
        {
            if (file == state->stalls)
            {
                ++state->stalledReads;
                std::unique_lock lock (state->mutex);

                if (!state->released.wait_for (lock, bound, [&] { return state->free; }))
                    ++state->overlongStalls;
            }
            return miniwl::ByteArray::readRegularFile (file, contents);
        };
    }

    void letGo() const
    {
        {
            const std::scoped_lock lock (state->mutex);
            state->free = true;
        }
        state->released.notify_all();
    }

    /** How many reads of the file have begun. */
    int stalledReads() const { return state->stalledReads; }

    /** How many stalls ended by themselves, without `letGo`. */
    int overlongStalls() const { return state->overlongStalls; }

private:
    static constexpr auto bound = std::chrono::seconds (20);

    struct State
    {
        juce::File stalls;
        std::mutex mutex;
        std::condition_variable released;
        bool free = false;
        std::atomic<int> stalledReads { 0 }, overlongStalls { 0 };
    };

    const std::shared_ptr<State> state;
};
} // namespace test
