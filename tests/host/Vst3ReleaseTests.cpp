// A VST3 host connects, disconnects, makes and releases instances on a thread of its own. JUCE's wrapper takes its
// message manager's lock on the way, which on any thread but the plug-in's message thread waits for that thread to
// answer a message. Should the message thread answer before the host's thread has begun to wait, the host's thread
// can go on, end the lock and destroy its event while the message thread still signals it. ThreadSanitizer sees
// every such time, but they are rare: the test makes as many calls as it can in its time.

#include "host/HostedPlugin.h"
#include "host/Vst3Host.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <type_traits>

using namespace test;
using namespace Steinberg;

namespace
{
long countThreads()
{
    return std::distance (std::filesystem::directory_iterator ("/proc/self/task"), {});
}

template <typename Interface>
Interface* as (FUnknown& object)
{
    Interface* result = nullptr;
    object.queryInterface (Interface::iid, reinterpret_cast<void**> (&result));
    return result;
}

/** An instance of both halves, connected as a host connects them, and released as a host releases them. */
class Instance
{
public:
    explicit Instance (IPluginFactory& factory)
    {
        PClassInfo info;
        factory.getClassInfo (0, &info);
        factory.createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component));
        component->initialize (nullptr);
        TUID controllerId;
        component->getControllerClassId (controllerId);
        factory.createInstance (controllerId, Vst::IEditController::iid, reinterpret_cast<void**> (&controller));
        controller->initialize (nullptr);
        componentPoint = as<Vst::IConnectionPoint> (*component);
        controllerPoint = as<Vst::IConnectionPoint> (*controller);
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);
    }

    ~Instance()
    {
        componentPoint->disconnect (controllerPoint);
        controllerPoint->disconnect (componentPoint);
        controllerPoint->release();
        componentPoint->release();
        controller->terminate();
        component->terminate();
        controller->release();
        component->release();
    }

    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
};
/** The module, loaded and entered as a host enters it, and a component that its factory made, which the host has
    let go of. Unloaded at the end. */
struct EnteredModule
{
    EnteredModule()
    {
        if (module == nullptr)
            throw std::runtime_error (dlerror());

        call<bool (void*)> ("ModuleEntry", module);
        auto* const factory = call<IPluginFactory*()> ("GetPluginFactory");
        PClassInfo info;
        factory->getClassInfo (0, &info);
        factory->createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component));
        factory->release();
        if (component == nullptr)
            throw std::runtime_error ("no component");
    }

    ~EnteredModule() { dlclose (module); }
    EnteredModule (const EnteredModule&) = delete;
    EnteredModule& operator= (const EnteredModule&) = delete;

    void leave() { call<bool()> ("ModuleExit"); }

    template <typename Function, typename... Arguments>
    std::invoke_result_t<Function*, Arguments...> call (const char* name, Arguments... arguments)
    {
        return reinterpret_cast<Function*> (dlsym (module, name)) (arguments...);
    }

    void* const module = dlopen (modulePath (Format::vst3).c_str(), RTLD_NOW | RTLD_LOCAL);
    Vst::IComponent* component = nullptr;
};
} // namespace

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
