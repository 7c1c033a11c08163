/*
 * Drives parameters directly, then through the adapter that shows them to a host, and at last from
 * two threads at once. Two kinds of observer watch the same parameter: listeners, which a change
 * calls, and pollers, which learn of changes when the test calls pollChanges. Direct changes call
 * listeners at once, while asynchronous ones and values from the host wait for the message loop,
 * so those tests pump messages before they count calls.
 */
#include "framework/TestPlugin.h"
#include "framework/Throws.h"
#include "framework/params/AParamHelper.h"
#include "framework/params/ParamOwnerList.h"
#include "support/AllocationGuard.h"
#include "support/MessagePump.h"

#include <thread>

namespace
{
using namespace dsp1d;
using namespace std::chrono_literals;
using testing::ElementsAre;

// Each call gives a separate parameter that starts at 0, but the name is the same for all of them.
// The state test needs that, since it loads one parameter from the entry another has saved under
// "Amount".
AParam::Ptr makeParam()
{
    return AParam::create ("Amount", ParamInfo::makePercent (0.0));
}

struct Counter : AParam::Listener
{
    using Listener::Listener;

    void parameterChanged (AParam*) override
    {
        ++count;
        // Runs after the count has gone up, so a hook sees its own call included. The default is
        // an empty lambda because calling an empty std::function would throw.
        onChange();
    }

    int count = 0;
    std::function<void()> onChange = [] {};
};

struct Poller : AParam::AudioThreadListener
{
    void parametersChanged (ChangedParams changed) override
    {
        numChanged = changed.size();
        // back() needs at least one entry, so this relies on not being called for a poll without
        // changes. Both fields therefore keep what the last successful poll left in them, and a
        // test that expects no call must reset them first.
        lastValue = changed.back()->getNormalised();
    }

    std::size_t numChanged = 0;
    double lastValue = 0.0;
};

struct Host : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { heard.push_back ("value"); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { heard.push_back ("begin"); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { heard.push_back ("end"); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::vector<std::string> heard;
};

TEST (AParam, CallsTheListenersThatAreMeant)
{
    const auto param = makeParam();
    Counter plain, keyed (2);
    plain.listenTo (param);
    keyed.listenTo (param);
    const auto counts = [&] { return std::pair (plain.count, keyed.count); };

    // The second argument names a listener to leave out, here keyed, so plain alone counts this
    // change.
    param->setNormalised (0.5, &keyed);
    EXPECT_EQ (counts(), std::pair (1, 0));
    // A percent parameter runs from 0 to 1, so the real value 0.5 is the position already stored
    // and nobody is called.
    param->setValue (0.5);
    // sendChange calls listeners without any change of value, filtered by key. Key 1 belongs to
    // neither listener, 2 reaches keyed alone, and 0 reaches both.
    param->sendChange (true, false, 1);
    EXPECT_EQ (counts(), std::pair (1, 0));
    param->sendChange (true, false, 2);
    EXPECT_EQ (counts(), std::pair (1, 1));
    param->sendChange (true, false, 0);
    EXPECT_EQ (counts(), std::pair (2, 2));
}

TEST (AParam, ListenersAndParametersMayDieInAnyOrder)
{
    auto param = makeParam();
    Counter first;
    auto second = std::make_unique<Counter>();
    Poller poller;
    ParamOwnerList owner;

    first.listenTo (param);
    second->listenTo (param);
    second->onChange = [] { FAIL(); };
    // first was connected before second and destroyed it during the same delivery. The delivery
    // must then pass over second, whose own hook fails the test if it runs.
    first.onChange = [&] { second.reset(); };
    // This temporary is gone at the end of the statement, so the change below meets a parameter
    // whose first poller no longer exists.
    Poller().addParam (param);
    poller.addParam (param);
    poller.addParam (param);
    owner.add (param.get());

    param->setNormalised (1.0);
    // Its delivery is still waiting when the parameter dies on the next line. Pumping must drop
    // it, which leaves first with the one call from the direct change.
    param->setNormalisedAsync (0.5);
    param.reset();

    test::pumpFor (30ms);
    first.refreshAll();
    EXPECT_EQ (first.count, 1);
    // The poller was added twice and never polled while the parameter lived, yet it has nothing to
    // report once the parameter is gone.
    EXPECT_FALSE (poller.pollChanges());
}

TEST (AParam, PollsReportEachChangedParameterOnce)
{
    const ParamList params { makeParam(), makeParam(), makeParam() };
    Poller poller;
    ParamOwnerList owner;
    poller.listenToAll (params);
    owner.add (params[1].get());

    // A newly added parameter counts as changed for its poller, so the first poll reports all
    // three although none was set. The owner list does not do this and starts without a change.
    EXPECT_TRUE (poller.pollChanges());
    EXPECT_EQ (poller.numChanged, 3u);
    EXPECT_FALSE (poller.pollChanges());
    EXPECT_FALSE (owner.changedSinceLastCheck());

    // Two changes between polls merge into one entry that carries the later value, 0.4.
    params[1]->setNormalised (0.2);
    params[1]->setNormalised (0.4);
    EXPECT_TRUE (poller.pollChanges());
    EXPECT_EQ (poller.numChanged, 1u);
    EXPECT_EQ (poller.lastValue, 0.4);
    // The poll above has not used up the owner's change, as each observer keeps its own account.
    // Asking the owner does use it up.
    EXPECT_TRUE (owner.changedSinceLastCheck());
    EXPECT_FALSE (owner.changedSinceLastCheck());
}

TEST (AParam, ADefaultCanFollowAnotherParameter)
{
    const auto leader = makeParam(), follower = makeParam();
    // Ignores the number it is given and answers with the leader's current value, which
    // setDefaultValue moves to 0.25 as well. leader is declared first and so outlives the
    // follower's reference to it.
    follower->getInfo()->legalise = [&] (double) { return leader->getNormalised(); };

    leader->setDefaultValue (0.25);
    follower->revertToDefault();
    EXPECT_EQ (follower->getNormalised(), 0.25);
}

TEST (AParam, LoadsItsOwnEntryUnlessExcluded)
{
    const auto saved = makeParam(), loaded = makeParam();
    saved->setNormalised (0.1);
    DumpObj mistyped;
    mistyped.setBool ("Amount", true);

    EXPECT_THAT ([&] { loaded->loadFromDumpObj (mistyped); }, test::throwsMalformed());
    loaded->setStateExcluded (true);
    loaded->loadFromDumpObj (saved->toDumpObj());
    // Still at its start after both attempts: the entry of the wrong type threw without storing
    // anything, and the excluded parameter skipped a valid one.
    EXPECT_EQ (loaded->getNormalised(), 0.0);

    loaded->setStateExcluded (false);
    loaded->loadFromDumpObj (saved->toDumpObj());
    EXPECT_EQ (loaded->getNormalised(), 0.1);
}

TEST (HostParameter, EveryChangeReachesTheHostInsideAGestureAndKeepsItsPrecision)
{
    // Declared before the plug-in so that it outlives it, since the processor keeps a plain
    // pointer to its listener.
    Host host;
    test::TestPlugin plugin;
    plugin.addListener (&host);

    plugin.gain->setNormalised (0.1);
    // Compared as a double. A detour through the host's float would give about 0.1000000015
    // instead.
    EXPECT_EQ (plugin.gain->getNormalised(), 0.1);

    // An open gesture takes in both changes, where the lone change above got a begin and end of
    // its own. The list is checked without pumping, so the asynchronous change too must tell the
    // host at once.
    plugin.gain->beginGesture();
    plugin.gain->setNormalised (0.2);
    plugin.gain->setNormalisedAsync (0.3);
    plugin.gain->endGesture();
    EXPECT_THAT (host.heard, ElementsAre ("begin", "value", "end", "begin", "value", "value", "end"));
}

TEST (HostParameter, HostValuesYieldToTheUserAndToRecentChanges)
{
    test::TestPlugin plugin;
    auto& adapter = *plugin.gain->getHostParameter();

    plugin.gain->beginGesture();
    // While the user holds the control the host's value is dropped, not kept for later: the
    // parameter is still at 0.5 after the gesture has ended.
    adapter.setValue (0.25f);
    plugin.gain->endGesture();
    EXPECT_EQ (plugin.gain->getNormalised(), 0.5);

    // A busy machine can let the echo time pass between the two calls, so try until one pair was quick.
    for (bool quick = false; !quick;)
    {
        // Makes the next call a real change in each round, whatever the last round left behind.
        plugin.gain->setNormalised (0.0);
        const auto start = std::chrono::steady_clock::now();
        plugin.gain->setNormalised (1.0);
        adapter.setValue (0.25f);
        // Covers both calls, so a quick pair is less than 50 ms apart and must be refused as an
        // echo. The wait of 60 ms further down must be long enough for the same value to be
        // accepted.
        quick = std::chrono::steady_clock::now() - start < 50ms;
    }

    EXPECT_EQ (plugin.gain->getNormalised(), 1.0);
    std::this_thread::sleep_for (60ms);
    adapter.setValue (0.25f);
    EXPECT_EQ (plugin.gain->getNormalised(), 0.25);
}

TEST (HostParameter, AutomationAllocatesNothingAndReachesListenersLaterInOneCall)
{
    test::TestPlugin plugin;
    Counter listener;
    Poller poller;
    listener.listenTo (plugin.gain);
    poller.addParam (plugin.gain);

    {
        const test::AllocationGuard guard;
        plugin.getParameters()[0]->setValue (0.25f);
        plugin.getParameters()[0]->setValue (0.75f);
        poller.pollChanges();
        EXPECT_EQ (guard.count(), 0);
    }

    EXPECT_EQ (poller.lastValue, 0.75);
    EXPECT_EQ (listener.count, 0);
    ASSERT_TRUE (test::pumpUntil ([&] { return listener.count > 0; }));
    // Gives a second call time to show itself. Without this the test would stop at the first one
    // and could not tell one call for both values from two.
    test::pumpFor (30ms);
    EXPECT_EQ (listener.count, 1);

    // The number already stored reaches nobody.
    poller.numChanged = 0;
    plugin.getParameters()[0]->setValue (0.75f);
    poller.pollChanges();
    test::pumpFor (30ms);
    EXPECT_EQ (listener.count, 1);
    EXPECT_EQ (poller.numChanged, 0u);
}

TEST (HostParameter, DescribesItsParameter)
{
    test::TestPlugin plugin;
    ASSERT_EQ (plugin.getParameters().size(), 2);
    const auto &gain = *plugin.getParameters()[0], &mode = *plugin.getParameters()[1];

    EXPECT_EQ (gain.getName (2), "Ga");
    EXPECT_EQ (gain.getLabel(), "dB");
    EXPECT_EQ (gain.getNumSteps(), 2147483647);
    // On a scale from -24 to 24 dB, 0.5625 is -24 + 0.5625 * 48 = 3.
    EXPECT_EQ (gain.getText (0.5625f, 100), "+3.00dB");
    EXPECT_EQ (gain.getDefaultValue(), 0.5f);

    EXPECT_TRUE (mode.isDiscrete() && !mode.isBoolean() && mode.getLabel().isEmpty());
    EXPECT_EQ (mode.getNumSteps(), 6);
    // Six choices lie 1/5 apart, so 0.2 is index 1 and "Left", at index 2, reads as 0.4.
    EXPECT_EQ (mode.getText (0.2f, 100), "Mid/Side");
    EXPECT_EQ (mode.getValueForText ("Left"), 0.4f);

    const AParamHelper bypass (AParam::create ("Master Vol.", ParamInfo::makeBypassSwitch (false)));
    EXPECT_TRUE (bypass.isBoolean() && bypass.isDiscrete());
    EXPECT_EQ (bypass.getNumSteps(), 2);
    EXPECT_EQ (bypass.getText (1.0f, 100), "Bypassed");
    EXPECT_EQ (bypass.getName (4), "Mast");
}

TEST (AParamThreads, TheLastOfManyHostValuesIsNeverLost)
{
    test::TestPlugin plugin;
    Poller poller;
    Counter listener;
    double heard = 0.0;
    poller.addParam (plugin.gain);
    listener.listenTo (plugin.gain);
    listener.onChange = [&] { heard = plugin.gain->getNormalised(); };

    // Created after everything it uses, so it is joined before any of that is destroyed. Values in
    // between may be skipped, but the last, 20000 / 20000, is exactly 1 and must reach both the
    // poller and the listener.
    const std::jthread automation (
        [&]
        {
            for (int i = 1; i <= 20000; ++i)
                plugin.getParameters()[0]->setValue (static_cast<float> (i) / 20000.0f);
        });

    EXPECT_TRUE (test::pumpUntil (
        [&]
        {
            poller.pollChanges();
            return poller.lastValue == 1.0 && heard == 1.0;
        }));
}

TEST (AParamThreads, AParameterMayDieOnTheHostsThreadWhileItsChangeIsBeingDelivered)
{
    struct Counter : AParam::Listener
    {
        void parameterChanged (AParam*) override { ++calls; }
        int calls = 0;
    } ofDoomed, ofSurvivor;

    const auto editLock = EditLock::create();
    auto doomed = AParam::create ("Doomed", ParamInfo::makePercent (0.0));
    const auto survivor = AParam::create ("Survivor", ParamInfo::makePercent (0.0));
    doomed->setEditLock (editLock);
    ofDoomed.listenTo (doomed);
    ofSurvivor.listenTo (survivor);

    const std::jthread host (
        [&]
        {
            // Held until doomed is gone. Delivering its change needs the same lock, so the message
            // thread can get there only once there is no parameter left to report.
            const std::scoped_lock lock (editLock);
            doomed->setNormalisedAsync (1.0);
            survivor->setNormalisedAsync (1.0);

            // Time for the delivery to reach the lock. The test also holds if it does not.
            juce::Thread::sleep (100);
            doomed = nullptr;
        });

    EXPECT_TRUE (test::pumpUntil ([&] { return ofSurvivor.calls > 0; }));
    // Waits until the host thread has let go of the lock, so the count is read after the
    // parameter's death. Being declared later than the thread, the lock is released before the
    // join.
    const std::scoped_lock lock (editLock);
    EXPECT_EQ (ofDoomed.calls, 0);
}
} // namespace
