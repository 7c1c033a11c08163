// A VST3 host reads the tail as it activates the plug-in, and again when the controller asks it to restart it.

#include "host/HostObject.h"
#include "host/Vst3Host.h"

#include <pluginterfaces/vst/ivstmessage.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string_view>
#include <thread>

using namespace test;
using namespace Steinberg;

namespace
{
using Clock = std::chrono::steady_clock;

/** Counts the restarts that the controller asks for because the figures that a host reads on activation changed. */
class CountingHandler final : public HostObject<Vst::IComponentHandler>
{
public:
    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        if (beforeCounting)
            beforeCounting();
        restarts += (flags & Vst::kLatencyChanged) != 0;
        return kResultOk;
    }

    /** Waits until the count passes `before`, for a few seconds at most. */
    bool restartedAfter (int before) const
    {
        for (const auto end = Clock::now() + std::chrono::seconds (5); Clock::now() < end; std::this_thread::yield())
            if (restarts > before)
                return true;
        return false;
    }

    std::atomic<int> restarts = 0;

    /** What the host does as it hears a request, before it counts it. */
    std::function<void()> beforeCounting;
};

/** Plays a block that turns the doubler on, which holds the right side back by 15 ms. */
void turnTheDoublerOn (Vst3Host& host)
{
    HostParameterChanges changes;
    changes.add (host.parameterId (u"Doubler Enable"), 1.0);
    Vst3Host::Block block (512);
    block.data.inputParameterChanges = &changes;
    host.play (block);
}

} // namespace

TEST (Vst3Tail, IsWhatTheSettingsRingForAndTheHostIsToldWhenItGrows)
{
    Vst3Host host (48000.0, 512);
    CountingHandler handler;
    host.controller().setComponentHandler (&handler);
    EXPECT_EQ (host.processor().getTailSamples(), Vst::kNoTail);

    // A slot of the default state passes its input.
    const int before = handler.restarts;
    turnTheDoublerOn (host);

    EXPECT_TRUE (handler.restartedAfter (before));
    EXPECT_EQ (host.processor().getTailSamples(), 720u);

    ASSERT_EQ (host.setUp (96000.0, 512), kResultOk);
    EXPECT_EQ (host.processor().getTailSamples(), 1440u);
    host.controller().setComponentHandler (nullptr);
}

// A host may answer the restart by taking the two halves apart and joining them again, on whatever thread it hears
// the request: the notice must not hold what a disconnection waits for.
TEST (Vst3Tail, AHostThatDisconnectsWhileItAnswersTheNoticeIsServed)
{
    Vst3Host host (48000.0, 512);
    Vst::IConnectionPoint *component = nullptr, *controller = nullptr;
    ASSERT_EQ (host.component().queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&component)),
               kResultOk);
    ASSERT_EQ (host.controller().queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&controller)),
               kResultOk);

    CountingHandler handler;
    handler.beforeCounting = [&]
    {
        component->disconnect (controller);
        component->connect (controller);
    };
    host.controller().setComponentHandler (&handler);

    turnTheDoublerOn (host);

    EXPECT_TRUE (handler.restartedAfter (0));
    host.controller().setComponentHandler (nullptr);
    component->release();
    controller->release();
}

// A host may hand the controller its handler again on its own thread while the controller tells it of a longer tail
// on the plug-in's message thread.
TEST (Vst3TailThreads, TheHandlerIsHandedOverOnAnotherThreadWhileTheHostIsTold)
{
    Vst3Host host (48000.0, 512);
    CountingHandler handler;
    host.controller().setComponentHandler (&handler);

    std::atomic<bool> told = false;
    std::atomic<int> handedOver = 0;
    std::jthread hosts (
        [&]
        {
            while (!told)
            {
                host.controller().setComponentHandler (&handler);
                ++handedOver;
            }
        });
    while (handedOver == 0)
        std::this_thread::yield();

    // Twice the rate doubles the samples that the doubler holds back.
    turnTheDoublerOn (host);
    EXPECT_TRUE (handler.restartedAfter (0));
    ASSERT_EQ (host.setUp (96000.0, 512), kResultOk);
    EXPECT_TRUE (handler.restartedAfter (1));

    told = true;
    hosts.join();
    host.controller().setComponentHandler (nullptr);
}
