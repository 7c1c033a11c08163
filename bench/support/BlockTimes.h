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

/** A host needs every block in time, so the slowest matter more than the mean. Runs one `processBlock()` an iteration,
    and reports the counters "meanUs" and "p999Us".
*/
template <typename Player>
void measureBlockTimes (benchmark::State& state, Player& player, BlockClock clock = BlockClock::wall)
{
    std::vector<double> microseconds;
    microseconds.reserve (static_cast<std::size_t> (state.max_iterations));

    for ([[maybe_unused]] auto iteration : state)
    {
        const double start = nowUs (clock);
        player.processBlock();
        microseconds.push_back (nowUs (clock) - start);
    }

    std::ranges::sort (microseconds);
    state.counters["meanUs"] =
        std::reduce (microseconds.begin(), microseconds.end()) / static_cast<double> (microseconds.size());
    state.counters["p999Us"] = microseconds[microseconds.size() * 999 / 1000];
}
} // namespace bench
