#pragma once

#include "support/BlockTimes.h"
#include "support/ConvolverReference.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace bench
{
/** The CPU time of every thread of the process so far, in seconds. */
inline double processSeconds() noexcept
{
    timespec now {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + 1e-9 * static_cast<double> (now.tv_nsec);
}

/** Waits, without using the CPU, until no other thread of the process has run for a while, so that the CPU time of
    work handed to other threads is counted before the clock is read.
*/
inline double processSecondsOnceIdle()
{
    constexpr auto pause = std::chrono::milliseconds (2);
    constexpr double idle = 20e-6;

    for (int wait = 0; wait < 50; ++wait)
    {
        const auto before = processSeconds();
        std::this_thread::sleep_for (pause);
        if (const auto after = processSeconds(); after - before < idle)
            return after;
    }

    return processSeconds();
}

/** Two players timed in turns of one iteration each, so that both meet the same machine: a busy neighbour or a
    change of clock falls on both alike. A turn's time is the CPU time of the whole process from its start until every
    thread is idle again, so work that a player hands to threads of its own counts to it, even when those threads are
    still at it when its last block returns. The counter "ratio" is the median of the ratios of turns taken one after
    the other; "measured" and "reference" are the median turns, in seconds per sample. The benchmark's own time is
    that of both.

    Takes the number of taps and the block size as its arguments, as throughput() does.
*/
template <typename Measured, typename Reference>
void sideBySide (benchmark::State& state)
{
    const auto taps = static_cast<int> (state.range (0)), blockSize = static_cast<int> (state.range (1));
    Measured measured (taps, blockSize);
    Reference reference (taps, blockSize);
    std::vector<double> measuredTurns, referenceTurns;

    const auto turn = [blockSize] (auto& player)
    {
        const auto start = processSecondsOnceIdle();

        for (int done = 0; done < samplesPerIteration; done += blockSize)
            player.processBlock();

        return (processSecondsOnceIdle() - start) / samplesPerIteration;
    };

    // A turn of each first, so that both have met their whole tails and filled their caches before any is timed.
    turn (measured);
    turn (reference);

    for ([[maybe_unused]] auto iteration : state)
    {
        measuredTurns.push_back (turn (measured));
        referenceTurns.push_back (turn (reference));
    }

    std::vector<double> ratios;

    for (std::size_t i = 0; i < measuredTurns.size(); ++i)
        ratios.push_back (measuredTurns[i] / referenceTurns[i]);

    state.counters["ratio"] = medianOf (ratios);
    state.counters["measured"] = medianOf (measuredTurns);
    state.counters["reference"] = medianOf (referenceTurns);
}
} // namespace bench
