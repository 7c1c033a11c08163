/*
 * Counts the process's threads and makes plug-in objects straight from a VST3 module's factory. An
 * Instance joins component and controller through their connection points, and its destructor
 * undoes this. An EnteredModule loads the module and calls its entry point before asking for the
 * factory.
 */
#include "host/Vst3Module.h"

#include "host/HostedPlugin.h"

#include <filesystem>
#include <iterator>
#include <stdexcept>

using namespace Steinberg;

namespace test
{
long countThreads()
{
    // Linux keeps one entry here per thread, and the empty braces become the end iterator: three
    // threads give 3.
    return std::distance (std::filesystem::directory_iterator ("/proc/self/task"), {});
}

Instance::Instance (IPluginFactory& factory)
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

Instance::~Instance()
{
    componentPoint->disconnect (controllerPoint);
    controllerPoint->disconnect (componentPoint);
    // Gives back the references that queryInterface added in as(); those from createInstance go
    // last, after terminate.
    controllerPoint->release();
    componentPoint->release();
    controller->terminate();
    component->terminate();
    controller->release();
    component->release();
}

EnteredModule::EnteredModule() : module (dlopen (modulePath (Format::vst3).c_str(), RTLD_NOW | RTLD_LOCAL))
{
    if (module == nullptr)
        throw std::runtime_error (dlerror());

    call<bool (void*)> ("ModuleEntry", module);
    auto* const factory = call<IPluginFactory*()> ("GetPluginFactory");
    PClassInfo info;
    factory->getClassInfo (0, &info);
    factory->createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component));
    // The component is not yet initialised, and the destructor doesn't release it: both are left
    // to the caller.
    factory->release();
    if (component == nullptr)
        throw std::runtime_error ("no component");
}
} // namespace test
