/*
 * Checks how a surface's modules become a run plan, and the parts that plan relies on: delay lines
 * that align parallel paths, fade curves, and the broadcasting of latency changes. The graph tests
 * wire a small surface by hand, then either build the plan separately to look at its order and
 * buffers, or send noise through the surface and compare it with the gain and delay its paths add
 * up to. The delay line tests use buffers of counting numbers, so that a shifted frame or a
 * swapped channel shows up as a wrong value.
 */
#include "framework/chain/ChainGraph.h"

#include "TestModules.h"
#include "framework/chain/FadeCurves.h"
#include "framework/chain/SignalChainSurface.h"

#include <gtest/gtest.h>

using namespace dsp1d;
using namespace test;
using miniwl::makeRef;

namespace
{
using Surface = SignalChainSurface<double>;

/** The run plan that a surface makes of its modules, built on its own. */
std::unique_ptr<ChainGraph> planOf (Surface& surface, int maxBlock = 100)
{
    // The output goes in first and brings everything it depends on in ahead of itself. The later
    // calls therefore add only what does not lead to the output, which is why an unlinked member
    // ends up last.
    auto graph = std::make_unique<ChainGraph>();
    surface.getOutputModule().appendToSchedule (*graph, false);
    surface.getInputModule().appendToSchedule (*graph, false);

    for (int i = 0; i < surface.getNumModules(); ++i)
        surface.getModule (i).appendToSchedule (*graph, false);

    // Comes after the whole schedule is known, since the number of buffers depends on which
    // signals are needed at the same time.
    graph->allocateBuffers (maxBlock);
    return graph;
}

// The pointers are compared by identity and own nothing, so the modules must outlive the list.
std::vector<const Module*> runOrder (const ChainGraph& graph)
{
    std::vector<const Module*> order;

    for (const auto& entry : graph.getEntries())
        order.push_back (entry->module.get());

    return order;
}

/** A buffer of the given frames whose channel c holds first + c * 100, first + c * 100 + 1, ... */
struct CountingBuffer
{
    // The numbers are written as planar rows and converted afterwards, so channel and frame mean
    // the same in either layout.
    CountingBuffer (int channels, int frames, double first, BufferLayout layout)
    {
        pool.allocate (1, channels, frames);
        buffer = pool.take (0, channels, frames, BufferLayout::planar);
        fill (first);
        buffer.convertLayout (layout);
    }

    void fill (double first)
    {
        // Asking for the planar view also converts the buffer to it, so a refill works after a
        // call that left the samples in pairs.
        const auto rows = buffer.asPlanar();

        for (int c = 0; c < rows.rows; ++c)
            for (int i = 0; i < rows.length; ++i)
                rows[c][i] = first + c * 100 + i;
    }

    // Owns the memory that `buffer` refers to, so it has to live as long as the buffer is used.
    ChainBufferPool pool;
    ChainBuffer buffer;
};
} // namespace

TEST (ChainGraph, AStraightChainRunsInOrderInOneBuffer)
{
    Surface surface ("chain", 1, 1);
    const auto a = makeRef<GainDelayModule>(), b = makeRef<GainDelayModule>();
    surface.prepareModule (a);
    surface.prepareModule (b);
    surface.connect (surface.getInputModule(), 0, *a, 0);
    surface.connect (*a, 0, *b, 0);
    surface.connect (*b, 0, surface.getOutputModule(), 0);

    const auto graph = planOf (surface);
    EXPECT_EQ (runOrder (*graph), (std::vector<const Module*> { &surface.getInputModule(), a.get(), b.get(),
                                                                &surface.getOutputModule() }));
    // Each signal has a single reader, so each module can write over its input and one buffer
    // carries the whole chain.
    EXPECT_EQ (graph->getNumBuffers(), 1);
}

TEST (ChainGraph, ParallelPathsTakeTwoBuffersAndAnUnlinkedMemberRunsLastOnSilence)
{
    Surface surface ("parallel", 1, 1);
    const auto a = makeRef<GainDelayModule> (2.0, 5), b = makeRef<GainDelayModule> (3.0, 12);
    const auto c = makeRef<GainDelayModule>(), loose = makeRef<GainDelayModule>();

    for (const auto& module : { a, b, c, loose })
        surface.prepareModule (module);

    surface.connect (surface.getInputModule(), 0, *a, 0);
    surface.connect (surface.getInputModule(), 0, *b, 0);
    surface.connect (*a, 0, *c, 0);
    surface.connect (*b, 0, *c, 0);
    surface.connect (*c, 0, surface.getOutputModule(), 0);
    surface.prepare (44100, 100);

    // The start value of -1 cannot be mistaken for silence: a 0 at the end shows that the unlinked
    // member did run and was given a silent input.
    double looseInput = -1;
    loose->afterBlock = [&] (const auto& context) { looseInput = context.getInputPlanar (0)[1][7]; };

    const auto graph = planOf (surface);
    EXPECT_EQ (runOrder (*graph), (std::vector<const Module*> { &surface.getInputModule(), a.get(), b.get(), c.get(),
                                                                &surface.getOutputModule(), loose.get() }));
    EXPECT_EQ (graph->getNumBuffers(), 2);
    EXPECT_EQ (graph->getBufferChannels(), 2);
    // The plan was asked for 100 frames and rounds them up to 128.
    EXPECT_EQ (graph->getBufferFrames(), 128);
    EXPECT_EQ (ChainBuffer::storageBytes (2, 128), 2052u);

    // A's path is 7 frames faster than B's, so it waits for it before the two are summed.
    const auto input = stereoNoise (400);
    // The gains 2 and 3 add up to 5, at the delay of the slower path, 12. The two products are
    // rounded before they are summed, hence the small tolerance.
    EXPECT_LT (maxDifference (runModule (surface, input), scaledAndDelayed (input, 5.0, 12)), 1e-12);
    EXPECT_EQ (looseInput, 0.0);
}

TEST (ChainGraph, ASurfaceLendsItsInputOnlyToMembersThatRunBeforeItsOutputIsWritten)
{
    // The inner surface's input and output are one buffer of the outer one's, and its loose member runs last.
    Surface outer ("outer", 1, 1);
    const auto inner = makeRef<Surface> ("inner", 1, 1);
    const auto doubler = makeRef<GainDelayModule> (2.0), tripler = makeRef<GainDelayModule> (3.0);
    const auto loose = makeRef<GainDelayModule>();

    inner->prepareModule (tripler);
    inner->prepareModule (loose);
    inner->connect (inner->getInputModule(), 0, *tripler, 0);
    inner->connect (*tripler, 0, inner->getOutputModule(), 0);
    // This member reads the surface's input but leads nowhere, so it runs after the tripler's
    // result has reached the output.
    inner->connect (inner->getInputModule(), 0, *loose, 0);

    outer.prepareModule (doubler);
    outer.prepareModule (inner);
    outer.connect (outer.getInputModule(), 0, *doubler, 0);
    outer.connect (*doubler, 0, *inner, 0);
    outer.connect (*inner, 0, outer.getOutputModule(), 0);
    outer.prepare (44100, 100);

    Stereo heardLoose { Signal (400), Signal (400) };
    // Counts on across calls, since the hook sees one block at a time and the 400 frames arrive in
    // several.
    int frame = 0;
    loose->afterBlock = [&] (const auto& context)
    {
        const auto in = context.getInputPlanar (0);

        for (int i = 0; i < in.length; ++i, ++frame)
            for (int c = 0; c < 2; ++c)
                (c == 0 ? heardLoose.left : heardLoose.right)[static_cast<std::size_t> (frame)] = in[c][i];
    };

    const auto input = stereoNoise (400);
    EXPECT_EQ (maxDifference (runModule (outer, input), scaledAndDelayed (input, 6.0)), 0.0);
    // The loose member has to hear the doubler's signal, twice the input. Reading the shared
    // buffer after the output was written would give it six times the input instead.
    EXPECT_EQ (maxDifference (heardLoose, scaledAndDelayed (input, 2.0)), 0.0);
}

TEST (SignalChainModule, ListsTheLinksOfItsPortsAsOneListAndAsATablePerPortAndTheLayoutOfEachPort)
{
    Surface surface ("ports", 1, 1);
    const auto a = makeRef<GainDelayModule>(), b = makeRef<GainDelayModule>(), c = makeRef<GainDelayModule>();
    const auto merge = makeRef<GainDelayModule> (1.0, 0, BufferLayout::planar, 3), d = makeRef<GainDelayModule>();

    for (const auto& module : { a, b, c, merge, d })
        surface.prepareModule (module);

    // Linked first but to the last port: the lists below are ordered by port, and within a port by
    // the order of connecting, so this link comes after those of b and c.
    surface.connect (*a, 0, *merge, 2);
    surface.connect (*b, 0, *merge, 0);
    surface.connect (*c, 0, *merge, 0);
    surface.connect (*merge, 0, surface.getOutputModule(), 0);
    surface.connect (*merge, 0, *d, 0);

    using Links = std::vector<ConnectionInfo>;
    EXPECT_EQ (
        merge->getInputConnections(),
        (Links { { b.get(), merge.get(), 0, 0 }, { c.get(), merge.get(), 0, 0 }, { a.get(), merge.get(), 0, 2 } }));
    EXPECT_EQ (merge->getOutputConnections(),
               (Links { { merge.get(), &surface.getOutputModule(), 0, 0 }, { merge.get(), d.get(), 0, 0 } }));
    EXPECT_TRUE (b->getInputConnections().empty());
    // The table has a row for each port, linked or not; port 1 has no link and gives an empty row.
    EXPECT_EQ (merge->getInputEndpoints(),
               (std::vector<Links> { { { b.get(), merge.get(), 0, 0 }, { c.get(), merge.get(), 0, 0 } },
                                     {},
                                     { { a.get(), merge.get(), 0, 2 } } }));
    // With a single output port, the table is one row that equals the whole list.
    EXPECT_EQ (merge->getOutputEndpoints(), std::vector<Links> { merge->getOutputConnections() });

    // The one layout given here applies to all three inputs and to the output.
    merge->prepare (44100, 64, ChannelLayout (ChannelLayout::mono));
    using Layouts = std::vector<ChannelLayout>;
    EXPECT_EQ (merge->getInputLayouts(), Layouts (3, ChannelLayout (ChannelLayout::mono)));
    EXPECT_EQ (merge->getOutputLayouts(), Layouts (1, ChannelLayout (ChannelLayout::mono)));
}

TEST (ChainGraph, ACycleIsFoundInATrialPlan)
{
    Surface surface ("ring", 1, 1);
    const auto a = makeRef<GainDelayModule> (1.0, 0, BufferLayout::planar, 2), b = makeRef<GainDelayModule>();
    surface.prepareModule (a);
    surface.prepareModule (b);
    surface.connect (surface.getInputModule(), 0, *a, 0);
    surface.connect (*a, 0, *b, 0);

    // Each call plans into a graph of its own, so trying out an order leaves the surface's links
    // and its real plan alone.
    const auto trialOf = [&]
    {
        ChainGraph trial;
        surface.getOutputModule().appendToSchedule (trial, true);
        surface.getInputModule().appendToSchedule (trial, true);
        a->appendToSchedule (trial, true);
        b->appendToSchedule (trial, true);
        return trial.hasCycle();
    };

    EXPECT_FALSE (trialOf());
    // Port 1 is free and the link is new, so the refusal comes from the loop a to b to a that it
    // would close.
    EXPECT_EQ (surface.connect (*b, 0, *a, 1), nullptr);
}

TEST (LatencyDelayLine, DelaysByWholeFramesAcrossBlocksInEitherLayout)
{
    for (const auto layout : bothLayouts)
    {
        LatencyDelayLine line;
        line.setLayout (layout);
        line.setNumChannels (2);
        line.setDelay (3);

        // The output starts at -9, so a frame that the line failed to write would stand out from
        // the zeros of the delay.
        CountingBuffer first (2, 5, 1.0, BufferLayout::planar), out (2, 5, -9.0, BufferLayout::planar);
        line.process (out.buffer, first.buffer);
        const auto a = out.buffer.asPlanar();
        EXPECT_EQ (std::vector<double> (a[0], a[0] + 5), (std::vector<double> { 0, 0, 0, 1, 2 }));
        EXPECT_EQ (std::vector<double> (a[1], a[1] + 5), (std::vector<double> { 0, 0, 0, 101, 102 }));

        first.fill (6.0);
        // Input and output are the same buffer here, so the line must save what it delays before
        // writing over it. The frames 3, 4, 5 held from the first block come out ahead of 6 and 7.
        line.process (first.buffer, first.buffer);
        const auto b = first.buffer.asPlanar();
        EXPECT_EQ (std::vector<double> (b[0], b[0] + 5), (std::vector<double> { 3, 4, 5, 6, 7 }));
        EXPECT_EQ (std::vector<double> (b[1], b[1] + 5), (std::vector<double> { 103, 104, 105, 106, 107 }));

        // The line still holds 8, 9, 10 from the last block. After clearing, three zeros come out
        // again, and then the first new sample at frame 3.
        line.clear();
        first.fill (1.0);
        line.process (out.buffer, first.buffer);
        EXPECT_EQ (out.buffer.asPlanar()[0][3], 1.0);
        EXPECT_EQ (out.buffer.asPlanar()[0][2], 0.0);
    }
}

TEST (LatencyDelayLine, NoDelayCopiesIntoTheOutputsLayout)
{
    LatencyDelayLine line;
    line.setLayout (BufferLayout::planar);
    line.setNumChannels (2);
    // A delay is set and taken away again, so the line has to copy straight through even though it
    // has been in use.
    line.setDelay (4);
    line.setDelay (0);

    CountingBuffer in (2, 6, 1.0, BufferLayout::planar), out (2, 6, 0.0, BufferLayout::pairs);
    line.process (out.buffer, in.buffer);
    // Checked before the samples are read, because the planar view in the next line converts the
    // buffer. The last value is 1 + 100 + 5.
    EXPECT_EQ (out.buffer.layout(), BufferLayout::pairs);
    EXPECT_EQ (out.buffer.asPlanar()[1][5], 106.0);
}

TEST (FadeCurves, RaisedCosineOfFourFrames)
{
    FadeCurves curves;
    curves.setLength (4);
    // Frame j holds (1 + cos (pi * j / 4)) / 2; for j = 1 that is (1 + 0.7071) / 2 = 0.8536.
    const double falling[] { 1.0, 0.853553390593, 0.5, 0.146446609407 };

    for (int j = 0; j < 4; ++j)
    {
        EXPECT_NEAR (curves.fadeOutAt (j), falling[j], 1e-12);
        EXPECT_NEAR (curves.fadeInAt (j), 1.0 - falling[j], 1e-12);
    }

    // One frame past the curve the end values are exact, so a finished fade leaves no trace of the
    // other signal.
    EXPECT_EQ (curves.fadeOutAt (4), 0.0);
    EXPECT_EQ (curves.fadeInAt (4), 1.0);
}

namespace
{
// Setting `frames` tells nobody by itself; listeners hear of it when `sendLatencyChanged` is
// called.
struct FixedLatency : LatencyBroadcaster
{
    int frames = 0;
    int computeLatency() override { return frames; }
};

// A removal comes without a latency and is logged with 0.
struct LatencyLog : LatencyBroadcaster::Listener
{
    std::vector<std::pair<std::string, int>> heard;
    void broadcasterAdded (LatencyBroadcaster&, int latency) override { heard.emplace_back ("added", latency); }
    void broadcasterRemoved (LatencyBroadcaster&) override { heard.emplace_back ("removed", 0); }
    void latencyChanged (LatencyBroadcaster&, int latency) override { heard.emplace_back ("changed", latency); }
};
} // namespace

// The log is declared outside the inner scope, so it outlives the module and still hears it go.
// The first send has no listener yet, the second adding changes nothing, and sending 5 again or 9
// twice adds no further entry. That leaves one entry each for the adding, the change and the
// removal.
TEST (LatencyBroadcaster, TellsEachListenerOnceOfEachNewLatency)
{
    LatencyLog log;
    {
        FixedLatency module;
        module.frames = 5;
        module.sendLatencyChanged();
        log.addBroadcaster (module);
        log.addBroadcaster (module);

        module.sendLatencyChanged();
        module.frames = 9;
        module.sendLatencyChanged();
        module.sendLatencyChanged();
    }

    using Heard = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ (log.heard, (Heard { { "added", 5 }, { "changed", 9 }, { "removed", 0 } }));
}
