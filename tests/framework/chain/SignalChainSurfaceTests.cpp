/*
 * Wires modules into surfaces, runs signals through them and compares the result with the gain and
 * delay that the wiring implies. Most graphs are plain chains from one helper, while one test
 * builds random graphs and works out the expected sum alongside. The rest covers what a surface
 * owes its members: alignment when a latency changes, a shared lock, state restored as a whole or
 * not at all, and whole or silent blocks while another thread prepares it again.
 */
#include "framework/chain/SignalChainSurface.h"

#include "TestModules.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

using namespace dsp1d;
using namespace test;
using miniwl::makeRef;

namespace
{
using Surface = SignalChainSurface<double>;

// Each module joins the surface before it is connected, and `last` moves along as the source of
// the next link. With an empty list the input is connected straight to the output.
miniwl::RefPtr<Surface> makeChain (const std::vector<Module::Ptr>& modules)
{
    auto surface = makeRef<Surface> ("chain", 1, 1);
    Module* last = &surface->getInputModule();

    for (const auto& module : modules)
    {
        surface->prepareModule (module);
        surface->connect (*last, 0, *module, 0);
        last = module.get();
    }

    surface->connect (*last, 0, surface->getOutputModule(), 0);
    return surface;
}

/** A module of a graph, with the gain and the delay that all paths up to its output add up to. */
struct Node
{
    Module* module;
    double gain;
    int delay;
};

// Connects one to three random sources and returns what the output of `own` should then carry.
// Gains add up and the slowest source sets the delay: sources of 0.5 at 10 frames and 0.25 at 40,
// into a module of gain 2 and delay 5, give a gain of 1.5 at 45 frames.
Node feedFromRandomNodes (Surface& surface, const std::vector<Node>& sources, Node own, std::mt19937& random)
{
    Node sum { own.module, 0.0, 0 };

    for (auto links = 1 + random() % 3; links > 0; --links)
    {
        const auto& source = sources[random() % sources.size()];

        // The same source can be drawn twice. The second link is refused and must not count, or
        // the expected gain would be too high.
        if (surface.connect (*source.module, 0, *own.module, 0) != nullptr)
            sum = { own.module, sum.gain + source.gain, std::max (sum.delay, source.delay) };
    }

    return { own.module, sum.gain * own.gain, sum.delay + own.delay };
}
} // namespace

TEST (SignalChainSurface, RandomGraphsSumTheirPathsInLineWithTheSlowest)
{
    // The fixed seed makes each run build the same graphs, so a failing trial number can be
    // reproduced.
    std::mt19937 random (7);
    const auto input = stereoNoise (3000);

    for (int trial = 0; trial < 60; ++trial)
    {
        Surface surface ("random", 1, 1);
        std::vector<Node> nodes { { &surface.getInputModule(), 1.0, 0 } };

        for (auto count = random() % 10; count > 0; --count)
        {
            const double gain = static_cast<double> (random() % 200) / 100 - 1;
            const int delay = random() % 2 == 0 ? 0 : static_cast<int> (random() % 150);
            const auto module = makeRef<GainDelayModule> (gain, delay, bothLayouts[random() % 2]);
            surface.prepareModule (module);
            // The sources are the nodes made so far, so a link always points from an earlier
            // module to a later one and no cycle can arise.
            nodes.push_back (feedFromRandomNodes (surface, nodes, { module.get(), gain, delay }, random));
        }

        const auto whole = feedFromRandomNodes (surface, nodes, { &surface.getOutputModule(), 1.0, 0 }, random);
        surface.prepare (48000, 1024);

        // The block length goes through the powers of two from 1 to 1024, the length prepared for.
        const auto output = streamInBlocks (input, 1 << (trial % 11),
                                            [&] (auto block)
                                            {
                                                const AllocationGuard guard;
                                                // Input and output are the same memory, so the
                                                // surface must not lose input that a later module
                                                // still needs.
                                                surface.processBuffers (block, block);
                                                ASSERT_EQ (guard.count(), 0);
                                            });

        EXPECT_EQ (surface.getLatencySamples(), whole.delay);
        EXPECT_LT (maxDifference (output, scaledAndDelayed (input, whole.gain, whole.delay)), 1e-12) << trial;
    }
}

TEST (SignalChainSurface, RefusesDuplicatesCyclesAndMissingPortsAndSoundsAsBefore)
{
    const auto a = makeRef<GainDelayModule> (2.0, 64), b = makeRef<GainDelayModule> (3.0, 128);
    const auto surface = makeChain ({ a, b });
    surface->prepare (44100, 64);

    EXPECT_EQ (surface->connect (*a, 0, *b, 0), nullptr);
    EXPECT_EQ (surface->connect (*b, 0, *a, 0), nullptr);
    EXPECT_EQ (surface->connect (*a, 0, *a, 0), nullptr);
    EXPECT_EQ (surface->connect (*a, 1, *b, 0), nullptr);

    const auto input = stereoNoise (500);
    // The gains give 2 * 3 and the delays 64 + 128, as before the refused calls. A second link
    // from a to b would have doubled the result.
    EXPECT_LT (maxDifference (runModule (*surface, input), scaledAndDelayed (input, 6.0, 192)), 1e-12);
}

TEST (SignalChainSurface, AnOutputNeverOverwritesASideChain)
{
    const auto key = makeRef<GainDelayModule> (5.0), keyed = makeRef<GainDelayModule> (2.0, 0, BufferLayout::planar, 2);
    const auto surface = makeChain ({ keyed });
    surface->prepareModule (key);
    surface->connect (surface->getInputModule(), 0, *key, 0);
    surface->connect (*key, 0, *keyed, 1);
    surface->prepare (44100, 64);

    double sideChain = 0;
    keyed->afterBlock = [&] (const auto& context) { sideChain = context.getInputPlanar (1)[0][0]; };
    EXPECT_EQ (runModule (*surface, stereoOnes (64)).left[0], 2.0);
    // The key signal is 5 times the ones of the input. A 2 here would mean that the keyed module's
    // output had been written over its side chain.
    EXPECT_EQ (sideChain, 5.0);
}

namespace
{
/** Prefers pairs but passes its input on in whichever layout it comes, and notes that layout. */
class EitherLayoutPassage final : public Module
{
public:
    EitherLayoutPassage() : Module ("either layout", 1, 1) {}

    BufferLayout getPreferredLayout() const override { return BufferLayout::pairs; }
    bool readsEitherLayout() const override { return true; }

    std::vector<BufferLayout> layoutsSeen;

private:
    void onPrepare (const ProcessSpec&) override {}
    void onReset (bool) override {}
    void snapSmoothing() override {}

    void process (const SignalChainContext& context) override
    {
        // Noted before the samples are passed on, so it is the layout in which they arrived.
        layoutsSeen.push_back (context.getInputBuffer (0).layout());
        context.passThrough();
    }
};
} // namespace

// In a chain the output of a module is the memory of its input, so labelling it as the module prefers would make
// the next reader take the samples for the other layout.
TEST (SignalChainSurface, AModuleThatReadsEitherLayoutPassesTheSamplesOnInTheLayoutTheyCameIn)
{
    for (const auto before : bothLayouts)
    {
        const auto first = makeRef<GainDelayModule> (2.0, 0, before), last = makeRef<GainDelayModule> (3.0, 0);
        const auto passage = makeRef<EitherLayoutPassage>();
        const auto surface = makeChain ({ first, passage, last });
        surface->prepare (44100, 64);

        const auto input = stereoNoise (200);
        EXPECT_EQ (maxDifference (runModule (*surface, input), scaledAndDelayed (input, 6.0)), 0.0);
        ASSERT_FALSE (passage->layoutsSeen.empty());
        // The passage prefers pairs, so for a planar source this shows that nothing was converted
        // on its behalf.
        EXPECT_EQ (passage->layoutsSeen.back(), before);
    }
}

TEST (SignalChainSurface, RealignsWhenANestedMembersLatencyChanges)
{
    const auto inner = makeRef<GainDelayModule> (1.0, 10);
    const auto outer = makeChain ({ makeChain ({ inner }) });
    // A direct path beside the nested one, which has to be held back by the nested path's latency.
    outer->connect (outer->getInputModule(), 0, outer->getOutputModule(), 0);
    outer->prepare (44100, 64);
    // Changed after preparing and two surfaces deep; the news has to reach the outer surface
    // without another `prepare` from here.
    inner->setDelay (37);

    const auto input = stereoNoise (300);
    EXPECT_EQ (outer->getBroadcastLatency(), 37);
    // Both paths have a gain of 1 and add up to 2 only if the direct one now waits 37 frames
    // instead of 10.
    EXPECT_EQ (maxDifference (runModule (*outer, input), scaledAndDelayed (input, 2.0, 37)), 0.0);
}

TEST (SignalChainSurface, MembersShareItsLockUntilItIsGone)
{
    const auto member = makeRef<GainDelayModule>();
    auto outer = makeChain ({ makeChain ({ member }) });
    // Compares addresses: the member sits two levels down and must use the very lock of the
    // outermost surface.
    EXPECT_EQ (&member->getLock().get(), &outer->getLock().get());

    outer.reset();
    // Only this test still holds the member, which then has to work with a lock that does not
    // belong to the surfaces that are gone.
    EXPECT_EQ (member->getRefCount(), 1);
    member->prepare (44100, 64);
    EXPECT_EQ (runModule (*member, stereoOnes (64)).left[0], 1.0);
}

TEST (SignalChainSurface, RestoresMembersByPositionAndRefusesAnotherCount)
{
    const auto a = makeRef<GainDelayModule>(), b = makeRef<GainDelayModule>();
    const auto surface = makeChain ({ a, b });
    a->level->setValue (0.25);
    b->level->setValue (0.5);
    const auto state = surface->saveState();

    // Moves both levels off the saved values, so that the checks below can pass only through
    // loading. The two values differ, which would show members restored in the wrong order.
    a->level->setValue (1);
    b->level->setValue (1);
    surface->loadState (state);
    EXPECT_EQ (a->level->getValue(), 0.25);
    EXPECT_EQ (b->level->getValue(), 0.5);

    // The state holds two members and this chain has one, so loading throws instead of restoring
    // just the first.
    EXPECT_THROW (makeChain ({ makeRef<GainDelayModule>() })->loadState (state), int);
}

TEST (SignalChainSurface, AStateWhoseLastMemberFailsToReadLoadsNothing)
{
    const auto a = makeRef<GainDelayModule>(), b = makeRef<GainDelayModule>();
    const auto surface = makeChain ({ a, b });
    a->level->setValue (0.25);
    b->level->setValue (0.5);
    auto state = surface->saveState();

    // The second member's state without its "additional_info".
    auto info = state.getObject ("additional_info");
    auto members = info.get<miniwl::MArray<DumpObj>> ("all_modules");
    DumpObj paramsOnly;
    paramsOnly.setDumpObj ("Params", members[1].getObject ("Params"));
    // Keeps the parameters and drops the rest, so the member looks intact until its additional
    // entry is read. The edited list is then put back level by level, into the info and that into
    // the state.
    members[1] = paramsOnly;
    info.set ("all_modules", members);
    state.setDumpObj ("additional_info", info);

    a->level->setValue (1);
    b->level->setValue (1);
    EXPECT_ANY_THROW (surface->loadState (state));
    // The first member's state is intact, so an unchanged level shows that nothing is applied
    // before the last member has been read.
    EXPECT_EQ (a->level->getValue(), 1.0);
    EXPECT_EQ (b->level->getValue(), 1.0);
}

TEST (SignalChainSurfaceThreads, EveryBlockIsWholeOrSilentWhileAMemberIsPreparedAgain)
{
    const auto member = makeRef<GainDelayModule> (2.0);
    const auto surface = makeChain ({ member });
    surface->prepare (44100, 64);

    std::atomic<bool> done { false };
    std::thread audio (
        [&]
        {
            for (int block = 0; block < 3000; ++block)
            {
                const auto out = runModule (*surface, stereoOnes (64));
                // A block is either silent or doubled from its first sample to its last; a mix
                // would mean that preparing had cut into it.
                EXPECT_TRUE ((out.left[0] == 0.0 || out.left[0] == 2.0) && out.right[63] == out.left[0]);
            }

            done = true;
        });

    // Prepares again for as long as the audio thread has blocks left, with lengths from 16 to 215,
    // so some are shorter than the 64 frames being processed.
    for (int size = 0; !done; ++size)
    {
        member->reprepare();
        surface->prepare (48000, 16 + size % 200);
    }

    audio.join();
}
