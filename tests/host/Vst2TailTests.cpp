// A VST2 host reads the tail to know how long to play a track on after its input stops, and how far to render past
// the end of a song, and reads it again when the effect says that its figures changed.

#include "host/Vst2Effect.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <barrier>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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

    // A slot of the default state passes its input, and the doubler holds the right side back by 15 ms.
    const int doubler = effect.findParam ("Doubler Enable");
    ASSERT_GE (doubler, 0);
    int before = told;
    effect.setParameter (doubler, 1.0f);
    EXPECT_TRUE (toldAfter (told, before));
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

// Effects close on several threads while their tails grow: no notice reaches the host for an effect that it has
// closed. JUCE counts its users in a plain int as effects are made and closed, so those take turns.
TEST (Vst2TailThreads, NoHostHearsOfAnEffectAfterClosingIt)
{
    constexpr int threads = 4, rounds = 6;
    std::atomic<int> toldAfterClose = 0, toldOpen = 0;
    std::barrier meet (threads);
    std::mutex turns;

    // Keeps the module loaded, so that no effect is made where the last one lived.
    const Vst2Effect loaded;
    std::vector<std::jthread> hosts;

    for (int t = 0; t < threads; ++t)
        hosts.emplace_back (
            [&]
            {
                for (int round = 0; round < rounds; ++round)
                {
                    auto closed = std::make_shared<std::atomic<bool>> (false);
                    std::unique_lock turn (turns);
                    auto effect = std::make_unique<Vst2Effect> (
                        [&, closed] (int opcode) -> std::intptr_t
                        {
                            if (opcode == vst2::audioMasterIOChanged)
                                ++(closed->load() ? toldAfterClose : toldOpen);
                            return 0;
                        });
                    turn.unlock();
                    const int doubler = effect->findParam ("Doubler Enable");
                    effect->start (48000.0f, 512);
                    meet.arrive_and_wait();

                    // Every other round closes at once; the others wait for the notice first.
                    const int before = toldOpen;
                    effect->setParameter (doubler, 1.0f);
                    if (round % 2 == 1)
                        toldAfter (toldOpen, before);
                    turn.lock();
                    effect.reset();
                    closed->store (true);
                }
            });

    hosts.clear();
    EXPECT_EQ (toldAfterClose, 0);
    EXPECT_GT (toldOpen, 0);
}
