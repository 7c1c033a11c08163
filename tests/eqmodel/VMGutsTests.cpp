#include "eqmodel/match/VMGuts.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using eqmatchui::VMGuts;

// A host may end the plug-in on its own thread, under the model's curve lock, while the matcher's call to the model
// waits for that lock on the message thread: the call gives the lock up, and the end waits for the call.
TEST (MatchViewModelThreads, AModelEndedUnderItsCurveLockGivesUpTheMatchersCallForIt)
{
    const auto editLock = dsp1d::EditLock::create();
    const auto matcher = miniwl::makeRef<er3::EQMatcher> (editLock);
    eqmatchui::Settings settings;
    juce::ReadWriteLock curveLock;
    auto model = std::make_unique<VMGuts> (*matcher, settings, curveLock);

    std::atomic<bool> ended = false;
    const std::jthread ending (
        [&]
        {
            {
                const std::scoped_lock edit (editLock);
                // A prepare notifies at once.
                matcher->prepare (48000.0, 256);
            }
            const juce::ScopedWriteLock curves (curveLock);
            // Meanwhile the message thread takes up the call and waits for the curve lock.
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
            model.reset();
            ended = true;
        });

    ASSERT_TRUE (test::pumpUntil ([&] { return ended.load(); }));
    test::pumpFor (std::chrono::milliseconds (50));
}
