#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <vector>

namespace bench
{
/** A host needs every block in time, so the slowest matter more than the mean. Runs one `processBlock()` an iteration,
    and reports the counters "meanUs" and "p999Us".
*/
template <typename Player>
void measureBlockTimes (benchmark::State& state, Player& player)
{
    std::vector<double> microseconds;
    microseconds.reserve (static_cast<std::size_t> (state.max_iterations));

    for ([[maybe_unused]] auto iteration : state)
    {
        const auto start = std::chrono::steady_clock::now();
        player.processBlock();
        microseconds.push_back (
            std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count());
    }

    std::ranges::sort (microseconds);
    state.counters["meanUs"] =
        std::reduce (microseconds.begin(), microseconds.end()) / static_cast<double> (microseconds.size());
    state.counters["p999Us"] = microseconds[microseconds.size() * 999 / 1000];
}
} // namespace bench
