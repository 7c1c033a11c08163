// A VST2 host reads the tail to know how long to play a track on after its input stops, and how far to render past
// the end of a song.

#include "host/Vst2Effect.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace test;

namespace
{
using Clock = std::chrono::steady_clock;

/** Waits until the count passes `before`, for a few seconds at most. */
bool toldAfter (const std::atomic<int>& count, int before)
{
    for (const auto end = Clock::now() + std::chrono::seconds (5); Clock::now() < end; std::this_thread::yield())
        if (count > before)
            return true;
    return false;
}
} // namespace

TEST (Vst2Tail, IsWhatTheSettingsRingForAndTheHostIsToldWhenItGrows)
{
    std::atomic<int> told = 0;
    const Vst2Effect effect (
        [&] (int opcode) -> std::intptr_t
        {
            told += opcode == vst2::audioMasterIOChanged;
            return 0;
        });
    EXPECT_EQ (effect.flags() & vst2::effFlagsNoSoundInStop, 0);

    effect.start (48000.0f, 512);
    const auto tail = [&] { return effect.dispatch (vst2::effGetTailSize); };
    ASSERT_EQ (tail(), 0);

    // A slot without a response passes its input, and the doubler holds the right side back by 15 ms.
    const int slot = effect.findParam ("Cab IR1 Enable"), doubler = effect.findParam ("Doubler Enable");
    ASSERT_GE (slot, 0);
    ASSERT_GE (doubler, 0);
    effect.setParameter (slot, 1.0f);
    int before = told;
    effect.setParameter (doubler, 1.0f);
    ASSERT_TRUE (toldAfter (told, before));
    EXPECT_EQ (tail(), 720);

    // Twice the rate, twice the samples: a longer tail, which the host hears of.
    before = told;
    effect.dispatch (vst2::effMainsChanged, 0, 0);
    effect.start (96000.0f, 512);
    EXPECT_EQ (tail(), 1440);
    EXPECT_TRUE (toldAfter (told, before));

    effect.setParameter (doubler, 0.0f);
    EXPECT_EQ (tail(), 0);
}
