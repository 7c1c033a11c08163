// A VST3 host connects, disconnects, makes and releases instances on a thread of its own. JUCE's wrapper takes its
// message manager's lock on the way, which on any thread but the plug-in's message thread waits for that thread to
// answer a message. Should the message thread answer before the host's thread has begun to wait, the host's thread
// can go on, end the lock and destroy its event while the message thread still signals it. ThreadSanitizer sees
// every such time, but they are rare: the test makes as many calls as it can in its time.

#include "host/Vst3Host.h"
#include "host/Vst3Module.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace test;
using namespace Steinberg;

// Each disconnection lets go of the controller that the component holds, and takes the lock as it does; so do a new
// instance and one that ends.
TEST (Vst3HostThreads, CallsThatTakeTheMessageManagersLockNeverOutliveItsEvent)
{
    Vst3Host host;
    std::jthread hostThread (
        [&]
        {
            auto* point = as<Vst::IConnectionPoint> (host.component());
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (20);
            for (long call = 0; std::chrono::steady_clock::now() < end; ++call)
                if (call % 5000 == 0)
                    const Instance instance (host.pluginFactory());
                else
                    point->disconnect (nullptr);
            point->release();
        });
    hostThread.join();
    host.playNoise (4, 512);
}

// A host that leaves the module before it releases the last instance, and releases it on another thread: the instance
// then ends the machinery, and its message thread with it.
TEST (Vst3HostThreads, AnInstanceReleasedAfterTheHostLeftTheModuleEndsTheMachinery)
{
    // Whatever a process starts along with its first thread of its own is there before the count.
    std::jthread ([] {}).join();
    const auto threadsBefore = countThreads();
    EnteredModule module;
    module.component->initialize (nullptr);
    module.leave();

    std::jthread (
        [component = module.component]
        {
            component->terminate();
            EXPECT_EQ (component->release(), 0u);
        })
        .join();
    EXPECT_TRUE (pumpUntil ([&] { return countThreads() == threadsBefore; }));
}

// A host that leaves the module on one thread just as it releases the last instance on another: whichever comes last
// ends the machinery and its message thread, on its own thread.
TEST (Vst3HostThreads, AnInstanceReleasedWhileTheHostLeavesTheModuleEndsTheMachinery)
{
    std::jthread ([] {}).join();
    const auto threadsBefore = countThreads();
    for (int round = 0; round < 8; ++round)
    {
        EnteredModule module;

        // The host leaves a little later in each round.
        std::atomic<bool> releasing = false;
        std::jthread host (
            [&]
            {
                releasing = true;
                EXPECT_EQ (module.component->release(), 0u);
            });
        while (!releasing)
            std::this_thread::yield();
        std::this_thread::sleep_for (std::chrono::microseconds (5 * round));
        module.leave();
        host.join();

        ASSERT_TRUE (pumpUntil ([&] { return countThreads() == threadsBefore; })) << "round " << round;
    }
}
