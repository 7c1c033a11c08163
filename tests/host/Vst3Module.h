#pragma once

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <type_traits>
#include <utility>

#include <dlfcn.h>

namespace test
{
/** The threads that this process has now. */
long countThreads();

/** The interface that `object` answers for, or null. */
template <typename Interface>
Interface* as (Steinberg::FUnknown& object)
{
    Interface* result = nullptr;
    object.queryInterface (Interface::iid, reinterpret_cast<void**> (&result));
    return result;
}

/** An instance of both halves, connected as a host connects them, and released as a host releases them. */
class Instance
{
public:
    explicit Instance (Steinberg::IPluginFactory& factory);
    ~Instance();
    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
};

/** The VST3 module, loaded and entered as a host enters it, and a component that its factory made, which the host has
    let go of. Unloaded at the end; the host leaves it before, if it says so. */
struct EnteredModule
{
    /** Throws if the module doesn't load. */
    EnteredModule();
    ~EnteredModule() { unload(); }
    EnteredModule (const EnteredModule&) = delete;
    EnteredModule& operator= (const EnteredModule&) = delete;

    void leave() { call<bool()> ("ModuleExit"); }

    /** As the host lets go of the module's file, once; nothing may be called in it from then on. */
    void unload()
    {
        if (module != nullptr)
            dlclose (std::exchange (module, nullptr));
    }

    template <typename Function, typename... Arguments>
    std::invoke_result_t<Function*, Arguments...> call (const char* name, Arguments... arguments)
    {
        return reinterpret_cast<Function*> (dlsym (module, name)) (arguments...);
    }

    void* module;
    Steinberg::Vst::IComponent* component = nullptr;
};
} // namespace test
