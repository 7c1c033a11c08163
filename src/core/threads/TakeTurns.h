#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace miniwl
{
/** Calls `turn (item, own)` for every item from 0 to `count` - 1, on threads that take turns: each takes the next item
    that none has taken. They are the calling thread, on `callersOwn`, and up to as many more as there are items and
    cores, each started while `mayStart()` allows another, on an `own` that `makeOwn()` makes on it. A thread that
    cannot be started, or whose `own` cannot be made, takes no turn, and the others take its share. What a turn throws
    is thrown here once the turns begun are done, that of the earliest item first; no turn begins after it. For
    offline work: it starts threads and waits for them.
*/
template <typename Own, typename MakeOwn, typename Turn, typename MayStart>
void takeTurns (int count, Own& callersOwn, const MakeOwn& makeOwn, const Turn& turn, const MayStart& mayStart)
{
    std::atomic<int> next { 0 };
    std::vector<std::exception_ptr> failures (static_cast<std::size_t> (std::max (0, count)));
    const auto takeTurnsOn = [&] (Own& own)
    {
        for (auto item = next++; item < count; item = next++)
        {
            try
            {
                turn (item, own);
            }
            catch (...)
            {
                failures[static_cast<std::size_t> (item)] = std::current_exception();
                next = count;
            }
        }
    };

    {
        const auto cores = static_cast<int> (std::max (1u, std::thread::hardware_concurrency()));
        std::vector<std::jthread> helpers;

        try
        {
            for (auto wanted = std::min (count, cores); static_cast<int> (helpers.size()) + 1 < wanted && mayStart();)
                helpers.emplace_back (
                    [&]
                    {
                        try
                        {
                            auto own = makeOwn();
                            takeTurnsOn (own);
                        }
                        catch (...)
                        {
                            // Short of memory: the items left are taken by the others.
                        }
                    });
        }
        catch (...)
        {
            // Short of threads: the items are taken by those there are.
        }

        takeTurnsOn (callersOwn);
    }

    for (const auto& failure : failures)
        if (failure)
            std::rethrow_exception (failure);
}

/** The same for turns that need nothing of their own, on as many threads as there are items and cores. */
template <typename Turn>
void takeTurns (int count, const Turn& turn)
{
    struct Nothing
    {
    } callers;

    takeTurns (
        count, callers, [] { return Nothing {}; }, [&turn] (int item, Nothing&) { turn (item); }, [] { return true; });
}
} // namespace miniwl
