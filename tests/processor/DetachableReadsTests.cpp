#include "processor/DetachableReads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>

TEST (DetachableReadThreads, AReadThatNeverEndsHoldsUpNeitherItsOwnerNorAnythingAfterIt)
{
    std::promise<void> letGo;
    std::promise<void> started;
    std::atomic<int> handedOn { 0 };
    std::promise<void> laterEnded;

    auto reads = std::make_optional<DetachableReads>();
    reads->start (
        [&started, stall = letGo.get_future().share()]
        {
            started.set_value();
            stall.wait();
        },
        [&handedOn] { ++handedOn; });
    started.get_future().wait();

    // A read after it runs and hands on beside it.
    std::promise<void> quickHandedOn;
    reads->start ([] {}, [&quickHandedOn] { quickHandedOn.set_value(); });
    quickHandedOn.get_future().wait();
    // It hands on before its thread ends, so it may still count for a moment.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    while (reads->running() > 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ (reads->running(), 1);

    // The owner goes while the first read stalls, and once it ends that read hands nothing on.
    reads.reset();
    EXPECT_EQ (handedOn, 0);
    letGo.set_value();

    // The thread left to itself ends: one started after it, on a fresh owner, is joined behind it.
    DetachableReads next;
    next.start ([] {}, [&laterEnded] { laterEnded.set_value(); });
    laterEnded.get_future().wait();
    EXPECT_EQ (handedOn, 0);
}

TEST (DetachableReadThreads, ReadsThatEndedAreJoined)
{
    DetachableReads reads;
    std::atomic<int> handedOn { 0 };

    for (int read = 0; read < 8; ++read)
        reads.start ([] {}, [&handedOn] { ++handedOn; });

    while (reads.running() > 0)
        std::this_thread::yield();

    EXPECT_EQ (handedOn, 8);
}
