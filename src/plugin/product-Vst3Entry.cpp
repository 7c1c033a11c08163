// The VST3 module's entry points. JUCE's own are renamed so that these can stand in front of them, and JUCE's wrapper
// trusts its host further than hosts deserve:
//
// - JUCE's wrapper counts the users of its message machinery without a lock, for each instance and for each request
//   to the factory, and a lost count deletes the machinery under the running message thread, which then spins with no
//   run loop. So the module keeps the machinery from its entry to its exit (see KeptMachinery).
// - The wrapper copies every block into buffers of the announced size, however long the block is. So a longer block
//   is played in pieces of the announced size, and a call of fewer frames or buses than none goes no further.
// - It allocates by the announced block size and prepares at the announced rate, whatever they are. So a block size
//   below 1 and a rate that the product does not support are refused, keeping the last good set-up, and a block size
//   above the longest that modules are prepared for is announced as that longest.
// - It reads the buses of a block, and their count and channel counts, without asking whether the arrays are there
//   or the counts below none. So a block whose bus arrays are missing while it counts buses, or whose bus counts
//   fewer channels than none, is refused without touching a buffer; its parameter changes still arrive, as they do
//   in a call of no frames, which comes to the wrapper as one that only brings changes.
// - It reads the samples in the size that it was set up for, whatever size the block names. So a block of another
//   size is refused.
// - It rebuilds its buffers, and prepares the processor, in whatever thread the host changes the set-up from, while
//   another may be playing; and while active, a new set-up leaves the processor prepared for the old one. So every
//   change of the set-up holds a lock that the audio thread only tries: a block that meets one comes out silent, and
//   so does a block while inactive. A set-up while active is made the lawful way: deactivate, set up, activate.
// - It answers "accepted" to arrangements of buses that it does not have, and of none, keeping the layout it had, and
//   reads the arrangements without asking whether they are there. So only an arrangement for at most the buses it
//   has, that it then holds, is accepted.
// - It trusts every size that it finds in a state, reads a stream until it stops giving, and builds text past the
//   end of a stream cut short. So a state is read whole, within a bound, and its framing checked before the wrapper
//   sees it, in the form that the wrapper writes (see Vst3StateStream).
// - Its controller stores a parameter value that is not a number, and hands it back, and takes an infinite one as an
//   end of the range, where the processor keeps the value it has. So a value that is not a finite number is taken as
//   the parameter's current value (see Vst3Controller).
// - Its controller reads a parameter's description at whatever index it is asked for, throwing out of the call past
//   the last, and writes a value's text or a program's name into whatever buffer it is handed, none included. So an
//   index outside the parameters and a missing buffer are refused.
// - Both halves read a message's attributes through whatever the message gives, none included. So a message without
//   a list of attributes is refused.
// - Its controller makes an editor, whose window is made on JUCE's display's connection even once that has broken, as
//   when the X server goes away, and the host goes down with it. So no editor is made then.
// - Its component takes JUCE's message manager's lock as it is made, as it lets go of its controller at a
//   disconnection or takes one from a message, and as it ends; its controller's editor takes it as it is made, as it
//   attaches again, as a new scale reaches it, at its removal and as it ends. Taken on any thread but the message
//   thread, that lock can return and destroy the event that it waited on while the message thread still signals it,
//   which can bring the host down. So those calls are made where the lock waits for nothing (see
//   KeptMachinery::onMessageThread()), and the editor's view is one of the entry's own (see Vst3View).

#include "plugin/KeptMachinery.h"
#include "plugin/Vst3Component.h"
#include "plugin/Vst3Controller.h"
#include "plugin/Vst3View.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

extern "C" bool juceModuleEntry (void* sharedLibraryHandle);
extern "C" bool juceModuleExit();
extern "C" Steinberg::IPluginFactory* juceGetPluginFactory();

using namespace Steinberg;

namespace
{
// Hosts enter a module once, but may enter it again before they leave.
std::mutex entering;
int entries = 0;
std::unique_ptr<KeptMachinery> kept;

/** JUCE's factory, whose instances it hands out behind the entry's own. */
class Factory final : public IPluginFactory3
{
public:
    explicit Factory (IPluginFactory* juceFactory) : factory (juceFactory) {}

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (object == nullptr)
            return kInvalidArgument;

        QUERY_INTERFACE (iid, object, FUnknown::iid, IPluginFactory3)
        QUERY_INTERFACE (iid, object, IPluginFactory::iid, IPluginFactory3)
        QUERY_INTERFACE (iid, object, IPluginFactory2::iid, IPluginFactory3)
        QUERY_INTERFACE (iid, object, IPluginFactory3::iid, IPluginFactory3)
        *object = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override;
    uint32 PLUGIN_API release() override;

    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override { return factory->getFactoryInfo (info); }
    int32 PLUGIN_API countClasses() override { return factory->countClasses(); }

    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override
    {
        return inRange (index, info) ? factory->getClassInfo (index, info) : kInvalidArgument;
    }

    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override
    {
        return inRange (index, info) ? factory->getClassInfo2 (index, info) : kInvalidArgument;
    }

    tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) override
    {
        return inRange (index, info) ? factory->getClassInfoUnicode (index, info) : kInvalidArgument;
    }

    tresult PLUGIN_API setHostContext (FUnknown* context) override { return factory->setHostContext (context); }

    tresult PLUGIN_API createInstance (FIDString cid, FIDString iid, void** object) override;

private:
    template <typename Info>
    bool inRange (int32 index, const Info* info)
    {
        return info != nullptr && index >= 0 && index < factory->countClasses();
    }

    enum class Kind
    {
        component,
        controller,
        other
    };

    Kind kindOf (FIDString cid);

    vst3forwarding::Counted<IPluginFactory3> factory;
};

std::mutex making;
Factory* theFactory = nullptr;
int factoryUsers = 0;

uint32 PLUGIN_API Factory::addRef()
{
    const std::scoped_lock lock (making);
    return static_cast<uint32> (++factoryUsers);
}

uint32 PLUGIN_API Factory::release()
{
    const std::scoped_lock lock (making);
    const auto left = --factoryUsers;
    if (left == 0)
    {
        theFactory = nullptr;
        delete this;
    }
    return static_cast<uint32> (left);
}

Factory::Kind Factory::kindOf (FIDString cid)
{
    for (int32 index = 0; index < factory->countClasses(); ++index)
    {
        PClassInfo info;
        if (factory->getClassInfo (index, &info) != kResultOk || std::memcmp (info.cid, cid, sizeof (TUID)) != 0)
            continue;

        const std::string_view category (info.category);
        return category == kVstAudioEffectClass           ? Kind::component
               : category == kVstComponentControllerClass ? Kind::controller
                                                          : Kind::other;
    }

    return Kind::other;
}

tresult PLUGIN_API Factory::createInstance (FIDString cid, FIDString iid, void** object)
{
    if (object == nullptr)
        return kInvalidArgument;

    *object = nullptr;
    if (cid == nullptr || iid == nullptr)
        return kInvalidArgument;

    const auto kind = kindOf (cid);
    if (kind == Kind::other)
        return factory->createInstance (cid, iid, object);

    // JUCE's component takes the message manager's lock as it is made, and takes the processor that it makes on the
    // same thread.
    FUnknown* ours = nullptr;
    tresult made = kResultOk;
    const auto make = [&]
    {
        FUnknown* juceInstance = nullptr;
        made = factory->createInstance (cid, FUnknown::iid, reinterpret_cast<void**> (&juceInstance));
        if (made != kResultOk || juceInstance == nullptr)
            return;

        ours = kind == Kind::component
                   ? static_cast<FUnknown*> (static_cast<Vst::IComponent*> (new Vst3Component (juceInstance)))
                   : static_cast<Vst::IEditController*> (new Vst3Controller (juceInstance));
        juceInstance->release();
    };
    if (kind == Kind::component)
        KeptMachinery::onMessageThread (make);
    else
        make();

    if (ours == nullptr)
        return made == kResultOk ? kNoInterface : made;

    TUID wanted;
    std::memcpy (wanted, iid, sizeof (TUID));
    const auto result = ours->queryInterface (wanted, object);
    ours->release();
    return result;
}
} // namespace

extern "C" __attribute__ ((visibility ("default"))) bool ModuleEntry (void* sharedLibraryHandle)
{
    const std::scoped_lock lock (entering);
    if (entries == 0)
        kept = std::make_unique<KeptMachinery>();

    ++entries;
    return juceModuleEntry (sharedLibraryHandle);
}

extern "C" __attribute__ ((visibility ("default"))) bool ModuleExit()
{
    const std::scoped_lock lock (entering);
    const bool result = juceModuleExit();
    // A view whose removal or end waits for JUCE's call ends what it holds of the machinery before the machinery ends.
    if (entries > 0 && --entries == 0)
        Vst3View::endAtExit (std::move (kept));

    return result;
}

extern "C" __attribute__ ((visibility ("default"))) IPluginFactory* GetPluginFactory()
{
    const std::scoped_lock lock (making);
    if (theFactory == nullptr)
    {
        auto* const juceFactory = juceGetPluginFactory();
        if (juceFactory == nullptr)
            return nullptr;

        theFactory = new Factory (juceFactory);
        juceFactory->release();
    }

    ++factoryUsers;
    return theFactory;
}
