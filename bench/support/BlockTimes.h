#pragma once

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <vector>

namespace bench
{
/** How a block is timed: on the wall clock, or by the CPU time of the calling thread, which leaves out the time the
    system gave to other work meanwhile, as on a shared machine.
*/
enum class BlockClock
{
    wall,
    threadCpu
};

inline double nowUs (BlockClock clock) noexcept
{
    if (clock == BlockClock::wall)
        return std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now().time_since_epoch()).count();

    timespec time {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &time);
    return 1e6 * static_cast<double> (time.tv_sec) + 1e-3 * static_cast<double> (time.tv_nsec);
}

inline double medianOf (std::vector<double> values)
{
    const auto middle = values.begin() + static_cast<std::ptrdiff_t> (values.size() / 2);
    std::ranges::nth_element (values, middle);
    return *middle;
}

/** Of times taken one after another, the highest median of those at one place in a cycle of `cycleBlocks`. */
inline double slowestPhaseMedian (const std::vector<double>& times, int cycleBlocks)
{
    double slowest = 0.0;

    for (std::size_t phase = 0; phase < static_cast<std::size_t> (cycleBlocks) && phase < times.size(); ++phase)
    {
        std::vector<double> atPhase;

        for (std::size_t block = phase; block < times.size(); block += static_cast<std::size_t> (cycleBlocks))
            atPhase.push_back (times[block]);

        slowest = std::max (slowest, medianOf (std::move (atPhase)));
    }

    return slowest;
}

/** A host needs every block in time, so the slowest matter more than the mean. Runs one `processBlock()` an iteration,
    and reports the counters "meanUs" and "p999Us".

    Work that a player does once in every `cycleBlocks` blocks lands on the same blocks of each cycle: with a cycle
    given, it also reports "medianUs" of all blocks and "slowestPhaseUs", the highest median of the blocks at one
    place in the cycle, which shows work that piles up at that place however quiet the machine.
*/
template <typename Player>
void measureBlockTimes (benchmark::State& state, Player& player, BlockClock clock = BlockClock::wall,
                        int cycleBlocks = 0)
{
    std::vector<double> microseconds;
    microseconds.reserve (static_cast<std::size_t> (state.max_iterations));

    for ([[maybe_unused]] auto iteration : state)
    {
        const double start = nowUs (clock);
        player.processBlock();
        microseconds.push_back (nowUs (clock) - start);
    }

    if (cycleBlocks > 0)
    {
        state.counters["slowestPhaseUs"] = slowestPhaseMedian (microseconds, cycleBlocks);
        state.counters["medianUs"] = medianOf (microseconds);
    }

    std::ranges::sort (microseconds);
    state.counters["meanUs"] =
        std::reduce (microseconds.begin(), microseconds.end()) / static_cast<double> (microseconds.size());
    state.counters["p999Us"] = microseconds[microseconds.size() * 999 / 1000];
}
} // namespace bench
