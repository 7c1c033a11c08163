#include "cabinet/slots/InputHistory.h"
#include "dsp/buffers/ABuffer.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using er3::InputHistory;

// A prepare for a rate whose history does not fit in memory leaves the plug-in unprepared and silent; the history must
// then still be whole in the shape it had, not one whose count of channels or reach is the new one's.
TEST (InputHistory, APrepareThatRunsOutOfMemoryLeavesItAsItWas)
{
    if (!test::LargeAllocationsFail::works)
        GTEST_SKIP() << "the allocator cannot be made to fail here";

    constexpr int capacity = 16, written = 40;
    InputHistory history;
    history.prepare (1, capacity);

    dsp1d::ABuffer<double> samples (1, written);
    for (int i = 0; i < written; ++i)
        samples[0][i] = i + 1.0;
    history.write (samples);

    {
        const test::LargeAllocationsFail shortOfMemory (1 << 20);
        EXPECT_THROW (history.prepare (2, 1 << 22), std::bad_alloc);
    }

    EXPECT_EQ (history.channels(), 1);
    EXPECT_EQ (history.end(), written);

    dsp1d::ABuffer<double> held (1, capacity);
    history.read (written - capacity, held);
    EXPECT_TRUE (history.holds (written - capacity));

    for (int i = 0; i < capacity; ++i)
        EXPECT_EQ (held[0][i], written - capacity + i + 1.0) << "at " << i;
}

// A reader far behind reads the oldest samples while the writer overwrites them with a new block. Whatever holds()
// then says was still there must be what was written at those places: here each sample is its own position.
TEST (InputHistoryThreads, SamplesThatAWriteOverlapsAreNeverTakenAsStillThere)
{
    constexpr int capacity = 4096, block = 1024;
    InputHistory history;
    history.prepare (1, capacity);

    std::atomic<bool> stop { false };
    std::jthread writer (
        [&]
        {
            dsp1d::ABuffer<double> samples (1, block);

            for (std::int64_t position = 0; !stop.load (std::memory_order_relaxed); position += block)
            {
                for (int i = 0; i < block; ++i)
                    samples[0][i] = static_cast<double> (position + i);

                history.write (samples);
            }
        });

    dsp1d::ABuffer<double> read (1, block);
    long long taken = 0, wrong = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (500);

    while (std::chrono::steady_clock::now() < until && (taken < 2000 || wrong == 0))
    {
        // The oldest samples still held, which the next block overwrites.
        const auto from = history.end() - capacity;

        if (from < 0)
            continue;

        history.read (from, read);

        if (!history.holds (from))
            continue;

        ++taken;

        for (int i = 0; i < block; ++i)
            if (read[0][i] != static_cast<double> (from + i))
            {
                ++wrong;
                break;
            }
    }

    stop = true;
    writer.join();

    EXPECT_GT (taken, 0);
    EXPECT_EQ (wrong, 0) << "of " << taken << " reads taken as whole";
}
