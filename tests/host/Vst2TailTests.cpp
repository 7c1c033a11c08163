// A VST2 host reads the tail to know how long to play a track on after its input stops, and how far to render past
// the end of a song, and reads it again when the effect says that its figures changed.

#include "host/Vst2Effect.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace test;

namespace
{
constexpr int blockSize = 512;

// The doubler holds the right side back by 15 ms, the whole tail of the default state.
constexpr std::intptr_t doublerTail48k = 720, doublerTail96k = 1440;

/** A host that counts the effect's notices, notes whether any came on another thread than its own, and reads the
    tail again inside the notice, as hosts do. */
struct TellingHost
{
    TellingHost()
        : effect (
            [this] (int opcode) -> std::intptr_t
            {
                if (opcode != vst2::audioMasterIOChanged)
                    return 0;

                ++told;
                toldElsewhere = toldElsewhere || std::this_thread::get_id() != thread;
                tailRead = effect.dispatch (vst2::effGetTailSize);
                return 1;
            })
    {}

    std::vector<char> chunk() const
    {
        void* data = nullptr;
        const auto size = effect.dispatch (vst2::effGetChunk, 0, 0, &data);
        const auto* bytes = static_cast<const char*> (data);
        return { bytes, bytes + size };
    }

    void load (const std::vector<char>& image) const
    {
        effect.dispatch (vst2::effSetChunk, 0, (std::intptr_t) image.size(), (void*) image.data());
    }

    const std::thread::id thread = std::this_thread::get_id();
    std::atomic<int> told = 0;
    std::atomic<bool> toldElsewhere = false;
    std::atomic<std::intptr_t> tailRead = -1;
    const Vst2Effect effect;
};

/** A host that looks at the effect while it answers any question of the effect's inside one of its own calls, and
    notes whether it was told of a longer tail there. */
struct LookingHost
{
    LookingHost()
        : effect (
            [this] (int opcode) -> std::intptr_t
            {
                if (opcode == vst2::audioMasterIOChanged)
                {
                    ++told;
                    toldInside = toldInside || inside;
                    return 1;
                }

                if (inside)
                {
                    looked = true;
                    effect.dispatch (vst2::effGetProgram);
                }
                return 0;
            })
    {}

    std::atomic<bool> inside = false, looked = false, toldInside = false;
    std::atomic<int> told = 0;
    const Vst2Effect effect;
};

/** States of the default and with the doubler on. */
struct States
{
    States()
    {
        const TellingHost source;
        short_ = source.chunk();
        source.effect.setParameter (source.effect.findParam ("Doubler Enable"), 1.0f);
        long_ = source.chunk();
    }

    std::vector<char> short_, long_;
};

/** Plays blocks on a thread of its own until it ends, counting them. */
class AudioThread
{
public:
    explicit AudioThread (const Vst2Effect& effect)
        : player (
            [&effect, this] (const std::stop_token& stop)
            {
                std::vector<float> samples (6 * blockSize);
                std::array<float*, 4> in {};
                std::array<float*, 2> out {};
                for (std::size_t c = 0; c < 6; ++c)
                    (c < 4 ? in[c] : out[c - 4]) = samples.data() + c * blockSize;

                while (!stop.stop_requested())
                {
                    if (const auto param = change.exchange (-1); param >= 0)
                        effect.setParameter (param, 1.0f);
                    effect.process (in.data(), out.data(), blockSize);
                    ++blocks;
                }
            })
    {}

    /** Changes a parameter on the audio thread, as automation does, and returns once a block has played whole since. */
    void setOn (int param)
    {
        const int before = blocks;
        change = param;
        while (blocks < before + 2)
            std::this_thread::yield();
    }

private:
    std::atomic<int> change = -1, blocks = 0;
    std::jthread player;
};
} // namespace

TEST (Vst2Tail, IsWhatTheSettingsRingForAtTheRateThatPlays)
{
    const Vst2Effect effect;
    EXPECT_EQ (effect.flags() & vst2::effFlagsNoSoundInStop, 0);

    effect.start (48000.0f, blockSize);
    const auto tail = [&] { return effect.dispatch (vst2::effGetTailSize); };
    ASSERT_EQ (tail(), 0);

    // A slot of the default state passes its input.
    const int doubler = effect.findParam ("Doubler Enable");
    ASSERT_GE (doubler, 0);
    effect.setParameter (doubler, 1.0f);
    EXPECT_EQ (tail(), doublerTail48k);

    effect.dispatch (vst2::effMainsChanged, 0, 0);
    effect.start (96000.0f, blockSize);
    EXPECT_EQ (tail(), doublerTail96k);

    effect.setParameter (doubler, 0.0f);
    EXPECT_EQ (tail(), 0);
}

// The host is told only of a tail longer than the one it holds, the last that it read or was told of: a load of the
// same state, or of a shorter one, tells it nothing, since what it holds still covers the sound.
TEST (Vst2TailThreads, TheHostIsToldWhenAStateThatRingsLongerLoads)
{
    const States states;
    TellingHost host;
    host.effect.start (48000.0f, blockSize);
    const AudioThread audio (host.effect);
    ASSERT_EQ (host.effect.dispatch (vst2::effGetTailSize), 0);

    struct Step
    {
        const std::vector<char>* state;
        bool readAfter;
        int told;
    };

    const std::array steps {
        Step { &states.long_, false, 1 }, Step { &states.long_, false, 1 }, Step { &states.short_, false, 1 },
        Step { &states.long_, false, 1 }, Step { &states.short_, true, 1 }, Step { &states.long_, false, 2 },
        Step { &states.long_, false, 2 },
    };

    for (std::size_t i = 0; i < steps.size(); ++i)
    {
        host.load (*steps[i].state);
        if (steps[i].readAfter)
            host.effect.dispatch (vst2::effGetTailSize);
        EXPECT_EQ (host.told, steps[i].told) << "step " << i;
    }

    EXPECT_EQ (host.tailRead, doublerTail48k);
    EXPECT_FALSE (host.toldElsewhere);
}

// A tail that grows on the audio thread, by automation or by a new rate, is told at the host's next call on its own
// thread (an idle call, or any other but a reconfiguration), never from a block and never inside a reconfiguration.
TEST (Vst2TailThreads, ATailThatGrowsElsewhereIsToldAtTheHostsNextCallOnItsOwnThread)
{
    TellingHost host;
    host.effect.start (48000.0f, blockSize);
    AudioThread audio (host.effect);
    ASSERT_EQ (host.effect.dispatch (vst2::effGetTailSize), 0);

    audio.setOn (host.effect.findParam ("Doubler Enable"));
    EXPECT_EQ (host.told, 0) << "told from the audio thread";
    host.effect.dispatch (vst2::effEditIdle);
    EXPECT_EQ (host.told, 1);
    EXPECT_EQ (host.tailRead, doublerTail48k);

    host.effect.dispatch (vst2::effEditIdle);
    EXPECT_EQ (host.told, 1) << "told twice of one tail";

    // Twice the rate, twice the samples.
    host.effect.dispatch (vst2::effMainsChanged, 0, 0);
    host.effect.start (96000.0f, blockSize);
    EXPECT_EQ (host.told, 1) << "told inside a reconfiguration";
    host.effect.dispatch (vst2::effGetProgram);
    EXPECT_EQ (host.told, 2);
    EXPECT_EQ (host.tailRead, doublerTail96k);

    // An idle call on another thread of the host's is one where it talks to the effect too.
    host.effect.dispatch (vst2::effMainsChanged, 0, 0);
    host.effect.start (192000.0f, blockSize);
    std::jthread ([&] { host.effect.dispatch (vst2::effIdle); }).join();
    EXPECT_EQ (host.told, 3);
    EXPECT_TRUE (host.toldElsewhere);
}

// Two effects, each playing on an audio thread of its own while another thread loads states that ring for longer and
// shorter in turn, and the host's idle thread makes idle calls to both: each host is told only on the idle thread, of
// its own effect, and only of a tail longer than the one it holds, which it reads inside each notice.
TEST (Vst2TailThreads, IdleCallsBesideBlocksAndLoadsTellEachHostOnlyOfItsOwnLongerTail)
{
    constexpr int loads = 40;
    const States states;
    std::atomic<std::thread::id> idleThread;

    struct Watched
    {
        std::atomic<int> told = 0, toldShort = 0;
        std::atomic<bool> toldOffIdle = false;
        std::unique_ptr<Vst2Effect> effect;
    };

    std::array<Watched, 2> watched;
    for (auto& each : watched)
    {
        each.effect = std::make_unique<Vst2Effect> (
            [&each, &idleThread] (int opcode) -> std::intptr_t
            {
                if (opcode != vst2::audioMasterIOChanged)
                    return 0;

                ++each.told;
                each.toldOffIdle = each.toldOffIdle || std::this_thread::get_id() != idleThread.load();
                if (each.effect->dispatch (vst2::effGetTailSize) < doublerTail48k)
                    ++each.toldShort;
                return 1;
            });
        each.effect->start (48000.0f, blockSize);
        ASSERT_EQ (each.effect->dispatch (vst2::effGetTailSize), 0);
    }

    {
        std::atomic<int> loaded = 0, idleDuringLoads = 0, passes = 0;
        std::atomic<bool> idling = false;
        std::array audio { std::make_unique<AudioThread> (*watched[0].effect),
                           std::make_unique<AudioThread> (*watched[1].effect) };
        std::vector<std::jthread> threads;
        for (auto& each : watched)
            threads.emplace_back (
                [&, &effect = *each.effect]
                {
                    while (!idling)
                        std::this_thread::yield();

                    for (int i = 0; i < loads; ++i)
                    {
                        const auto& image = i % 2 == 0 ? states.long_ : states.short_;
                        effect.dispatch (vst2::effSetChunk, 0, (std::intptr_t) image.size(), (void*) image.data());
                        ++loaded;

                        // So that an idle call meets a longer tail at least once, however the threads are scheduled.
                        for (const int seen = passes; i == 0 && passes < seen + 2;)
                            std::this_thread::yield();
                    }
                });
        threads.emplace_back (
            [&]
            {
                idleThread = std::this_thread::get_id();
                for (bool last = false; !last;)
                {
                    last = loaded == 2 * loads;
                    for (auto& each : watched)
                        each.effect->dispatch (vst2::effEditIdle);
                    idling = true;
                    ++passes;
                    if (!last && loaded > 0)
                        ++idleDuringLoads;
                }
            });
        threads.clear();
        EXPECT_GT (idleDuringLoads, 0) << "no idle call met the loads";
    }

    for (auto& each : watched)
    {
        EXPECT_FALSE (each.toldOffIdle);
        EXPECT_GE (each.told, 1);
        EXPECT_LE (each.told, 1 + each.toldShort) << "told of a tail that the host held";
        each.effect.reset();
    }
}

// The effect asks the host about the processing while it resumes, and in each block, and a host may look at the effect
// again while it answers, on the thread that made it, as a host that renders offline plays there. A notice then would
// come inside the resume, which a host that is told may answer with another, or inside the block.
TEST (Vst2TailThreads, NoNoticeComesInsideAResumeOrABlockThroughACallThatTheHostMakesWhileItAnswers)
{
    for (const bool inBlock : { false, true })
    {
        LookingHost host;
        const auto& made = host.effect;
        made.start (48000.0f, blockSize);
        ASSERT_EQ (made.dispatch (vst2::effGetTailSize), 0);
        made.dispatch (vst2::effMainsChanged, 0, 0);
        made.setParameter (made.findParam ("Doubler Enable"), 1.0f);

        host.inside = !inBlock;
        made.dispatch (vst2::effMainsChanged, 0, 1);
        host.inside = inBlock;
        if (inBlock)
        {
            std::vector<float> samples (6 * blockSize);
            std::array<float*, 4> in {};
            std::array<float*, 2> out {};
            for (std::size_t c = 0; c < 6; ++c)
                (c < 4 ? in[c] : out[c - 4]) = samples.data() + c * blockSize;
            made.process (in.data(), out.data(), blockSize);
        }
        host.inside = false;
        ASSERT_TRUE (host.looked) << "the effect asked the host nothing, in a block: " << inBlock;
        EXPECT_FALSE (host.toldInside) << "in a block: " << inBlock;

        // Told at the next call instead.
        made.dispatch (vst2::effEditIdle);
        EXPECT_EQ (host.told, 1) << "in a block: " << inBlock;
    }
}
