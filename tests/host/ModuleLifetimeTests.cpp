// JUCE's hosting classes create instances on one thread only and keep modules loaded, so these tests call the two
// formats' entry points themselves.

#include "host/HostedPlugin.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <filesystem>
#include <functional>
#include <thread>

namespace vst2
{
#include <pluginterfaces/vst2.x/aeffect.h>
}

using namespace test;

namespace
{
long countThreads()
{
    return std::distance (std::filesystem::directory_iterator ("/proc/self/task"), {});
}

class Module
{
public:
    explicit Module (Format formatToLoad)
        : format (formatToLoad), handle (dlopen (modulePath (format).c_str(), RTLD_NOW))
    {
        if (handle == nullptr)
            throw std::runtime_error (dlerror());

        if (format == Format::vst3)
        {
            entryPoint<bool (void*)> ("ModuleEntry") (handle);
            factory = entryPoint<Steinberg::IPluginFactory*()> ("GetPluginFactory")();
        }
    }

    ~Module()
    {
        if (format == Format::vst3)
        {
            factory->release();
            entryPoint<bool()> ("ModuleExit")();
        }
        dlclose (handle);
    }

    /** An instance that is switched on. Dropping the result destroys it. */
    std::shared_ptr<void> createInstance() const { return format == Format::vst2 ? createVst2() : createVst3(); }

    /** The VST2 module's entry, which makes an effect. */
    vst2::AEffect* makeVst2 (vst2::audioMasterCallback host) const
    {
        return entryPoint<vst2::AEffect*(vst2::audioMasterCallback)> ("VSTPluginMain") (host);
    }

    /** Asks the VST3 factory for a class that it doesn't have, and says whether it made something all the same. */
    bool createsAMissingClass() const
    {
        const Steinberg::TUID missing {};
        void* made = nullptr;
        return factory->createInstance (missing, Steinberg::Vst::IComponent_iid, &made) == Steinberg::kResultOk
               || made != nullptr;
    }

private:
    template <typename Function>
    Function* entryPoint (const char* name) const
    {
        return reinterpret_cast<Function*> (dlsym (handle, name));
    }

    std::shared_ptr<void> createVst2() const
    {
        using namespace vst2;
        using vst2::AEffect;
        const auto host = [] (AEffect*, int opcode, int, long, void*, float)
        { return opcode == audioMasterVersion ? 2400L : 0L; };
        const auto send = [] (AEffect* to, int opcode, long value)
        { to->dispatcher (to, opcode, 0, value, nullptr, 0.0f); };

        auto* effect = entryPoint<AEffect*(audioMasterCallback)> ("VSTPluginMain") (host);
        EXPECT_EQ (effect->numParams, 340);
        send (effect, effOpen, 0);
        send (effect, effMainsChanged, 1);
        return { effect, [send] (AEffect* closing) { send (closing, effClose, 0); } };
    }

    std::shared_ptr<void> createVst3() const
    {
        using Steinberg::Vst::IComponent;
        Steinberg::PClassInfo info;
        factory->getClassInfo (0, &info);

        IComponent* component = nullptr;
        EXPECT_EQ (
            factory->createInstance (info.cid, Steinberg::Vst::IComponent_iid, reinterpret_cast<void**> (&component)),
            Steinberg::kResultOk);
        component->initialize (nullptr);
        component->setActive (true);
        return { component, [] (IComponent* closing)
                 {
                     closing->setActive (false);
                     closing->terminate();
                     closing->release();
                 } };
    }

    const Format format;
    void* const handle;
    Steinberg::IPluginFactory* factory = nullptr;
};

using ModuleLifetime = testing::TestWithParam<Format>;

// Four threads of these make fewer counts than the VST3 module holds for itself.
constexpr int requestsPerThread = 100000;
} // namespace

INSTANTIATE_TEST_SUITE_P (, ModuleLifetime, testing::Values (Format::vst2, Format::vst3),
                          testing::PrintToStringParamName());

TEST_P (ModuleLifetime, UnloadsCompletelyAndLoadsAgain)
{
    const auto threadsBefore = countThreads();
    for (int round = 0; round < 3; ++round)
    {
        {
            const Module module (GetParam());
            const auto instance = module.createInstance();
            EXPECT_GT (countThreads(), threadsBefore);
        }

        EXPECT_EQ (dlopen (modulePath (GetParam()).c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
        EXPECT_TRUE (pumpUntil ([&] { return countThreads() == threadsBefore; }));
    }
}

// The plug-in asks for this while a read of its own stalls, whose thread comes back into its code whenever it ends.
TEST (PinnedModule, AModuleThatAsksToStayLoadedOutlivesItsUnloadAndOthersDoNot)
{
    for (const bool asks : { false, true })
    {
        auto* const module = dlopen (MVL_PINNED_MODULE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (module, nullptr) << dlerror();
        auto* const keep = reinterpret_cast<void (*)()> (dlsym (module, "keepThisModuleLoaded"));
        ASSERT_NE (keep, nullptr);

        if (asks)
            keep();

        dlclose (module);
        auto* const left = dlopen (MVL_PINNED_MODULE, RTLD_NOW | RTLD_NOLOAD);
        EXPECT_EQ (left != nullptr, asks);

        // Still callable, as a thread that comes back into it would be.
        if (left != nullptr)
        {
            EXPECT_EQ (dlsym (left, "keepThisModuleLoaded"), reinterpret_cast<void*> (keep));
            dlclose (left);
        }
    }
}

// Not under ThreadSanitizer: JUCE's wrappers count their instances and start their message thread without a lock.
TEST_P (ModuleLifetime, EightInstancesComeAndGoOnSeveralThreads)
{
    const Module module (GetParam());

    // JUCE starts and stops its own machinery without a lock, so the first and the last instance have no company.
    const auto first = module.createInstance();

    std::vector<std::jthread> threads;
    for (int thread = 0; thread < 4; ++thread)
        threads.emplace_back (
            [&]
            {
                for (int round = 0; round < 4; ++round)
                    const std::array instances { module.createInstance(), module.createInstance() };
            });
}

// Each request to the factory counts itself in and out of JUCE's message machinery as each instance does, in a
// fraction of the time, so that many requests on several threads give lost counts every chance. The machinery must
// outlive the instances all the same, and end with the module.
TEST (ModuleLifetimeVst3, RequestsAndInstancesOnSeveralThreadsLeaveTheMachineryToTheModule)
{
    const auto threadsBefore = countThreads();
    {
        const Module module (Format::vst3);
        const auto first = module.createInstance();

        std::vector<std::jthread> threads;
        for (int thread = 0; thread < 4; ++thread)
            threads.emplace_back (
                [&]
                {
                    for (int request = 0; request < requestsPerThread; ++request)
                        EXPECT_FALSE (module.createsAMissingClass());
                });
        for (int thread = 0; thread < 2; ++thread)
            threads.emplace_back (
                [&]
                {
                    for (int round = 0; round < 4; ++round)
                        module.createInstance();
                });
    }

    EXPECT_TRUE (pumpUntil ([&] { return countThreads() == threadsBefore; }));
}

namespace
{
// Whether the host's callback holds the thread that asks it, while the effect on that thread is being made.
thread_local bool holdInTheHost = false;
std::atomic<bool> held = false, letGo = false;

long holdingHost (vst2::AEffect*, int opcode, int, long, void*, float)
{
    if (opcode != vst2::audioMasterVersion)
        return 0;
    if (holdInTheHost)
    {
        held = true;
        while (!letGo)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return 2400;
}

void closeVst2 (vst2::AEffect* effect)
{
    effect->dispatcher (effect, vst2::effClose, 0, 0, nullptr, 0.0f);
}
} // namespace

// JUCE's wrapper makes an effect with the host's thread standing in for its message thread, which it stops meanwhile.
// A thread that stood in for it, and closes an effect while another thread is still making one, must still leave the
// close to the message thread: that starts again, and delivers what the closing effect has posted, as soon as the
// other effect is made.
TEST (ModuleLifetimeVst2, AnEffectClosedWhileAnotherIsMadeElsewhereClosesOnTheMessageThread)
{
    held = letGo = false;
    const Module module (Format::vst2);
    auto* const closing = module.makeVst2 (holdingHost);
    ASSERT_NE (closing, nullptr);

    std::atomic<bool> closingBegins = false, closed = false, closedWhileHeld = false;
    std::jthread other;
    std::jthread standingIn (
        [&]
        {
            const auto makeElsewhere = [&]
            {
                other = std::jthread (
                    [&]
                    {
                        holdInTheHost = true;
                        closeVst2 (module.makeVst2 (holdingHost));
                    });
                // Into the making of the other effect, unless this one's making keeps it out.
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds (300);
                while (!held && std::chrono::steady_clock::now() < giveUp)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
            };
            static std::function<void()> onVersion;
            onVersion = makeElsewhere;
            auto* const made = module.makeVst2 (
                [] (vst2::AEffect* effect, int opcode, int index, long value, void* pointer, float number) -> long
                {
                    if (opcode == vst2::audioMasterVersion && onVersion != nullptr)
                        std::exchange (onVersion, nullptr)();
                    return holdingHost (effect, opcode, index, value, pointer, number);
                });
            while (!held)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));

            closingBegins = true;
            closeVst2 (closing);
            closedWhileHeld = !letGo;
            closed = true;
            closeVst2 (made);
        });

    while (!closingBegins)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    // Long enough for a close on the thread that stood in to be over.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    letGo = true;
    standingIn.join();
    other.join();
    EXPECT_TRUE (closed);
    EXPECT_FALSE (closedWhileHeld);
}

namespace
{
long plainHost (vst2::AEffect*, int opcode, int, long, void*, float)
{
    return opcode == vst2::audioMasterVersion ? 2400 : 0;
}
} // namespace

// A host may answer a making by waiting for its other thread, which is making an effect of its own meanwhile. Makings
// take turns, but that one must not wait for ever.
TEST (ModuleLifetimeVst2, AMakingThatTheHostWaitsForInsideAnotherGoesAhead)
{
    const Module module (Format::vst2);

    static std::atomic<vst2::AEffect*> madeInside = nullptr;
    static std::atomic<bool> madeWhileWaiting = false;
    static std::atomic<bool> asked = false;
    static const Module* making = nullptr;
    static std::jthread other;
    madeInside = nullptr;
    madeWhileWaiting = asked = false;
    making = &module;

    auto* const outer = module.makeVst2 (
        [] (vst2::AEffect* effect, int opcode, int index, long value, void* pointer, float number) -> long
        {
            if (opcode == vst2::audioMasterVersion && !asked.exchange (true))
            {
                other = std::jthread ([] { madeInside = making->makeVst2 (plainHost); });
                // A bound, so that a making that waits for this one fails the test instead of hanging it.
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (20);
                while (madeInside == nullptr && std::chrono::steady_clock::now() < giveUp)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                madeWhileWaiting = madeInside != nullptr;
            }
            return plainHost (effect, opcode, index, value, pointer, number);
        });
    other.join();
    ASSERT_NE (outer, nullptr);
    ASSERT_NE (madeInside.load(), nullptr);

    EXPECT_TRUE (madeWhileWaiting);
    closeVst2 (madeInside);
    closeVst2 (outer);
}
