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

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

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
    auto* const module = dlopen (modulePath (Format::vst3).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (module, nullptr) << dlerror();
    reinterpret_cast<bool (*) (void*)> (dlsym (module, "ModuleEntry")) (module);
    auto* const factory = reinterpret_cast<IPluginFactory* (*) ()> (dlsym (module, "GetPluginFactory"))();

    PClassInfo info;
    factory->getClassInfo (0, &info);
    Vst::IComponent* component = nullptr;
    ASSERT_EQ (factory->createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component)),
               kResultOk);
    component->initialize (nullptr);
    factory->release();
    reinterpret_cast<bool (*)()> (dlsym (module, "ModuleExit"))();

    std::jthread (
        [component]
        {
            component->terminate();
            EXPECT_EQ (component->release(), 0u);
        })
        .join();
    EXPECT_TRUE (pumpUntil ([&] { return countThreads() == threadsBefore; }));
    dlclose (module);
}
