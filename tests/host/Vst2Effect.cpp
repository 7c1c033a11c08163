/*
 * Loads the VST2 module, has its entry point make an effect, and passes a test's calls straight to
 * the function pointers of that effect. Calls the other way arrive at the static answer(), which
 * finds its Vst2Effect through the effect's user field. The mutex guards that field, since another
 * thread may read it while the constructor writes it.
 */
#include "host/Vst2Effect.h"

#include "host/HostedPlugin.h"

#include <array>
#include <dlfcn.h>
#include <mutex>

namespace test
{
namespace
{
// The plug-in may call the host from a thread of its own as soon as it is made, before the host has marked it as its
// own, and the host reads the mark there.
std::mutex marking;
} // namespace

Vst2Effect::Vst2Effect (HostCall answers)
    : onHostCall (std::move (answers)), module (dlopen (modulePath (Format::vst2).c_str(), RTLD_NOW))
{
    if (module == nullptr)
        throw std::runtime_error (dlerror());

    using Main = vst2::AEffect*(vst2::audioMasterCallback);
    effect = reinterpret_cast<Main*> (dlsym (module, "VSTPluginMain")) (answer);
    if (effect == nullptr)
    {
        // The destructor does not run for a constructor that throws, so the module is closed here.
        dlclose (module);
        throw std::runtime_error ("the plug-in made no effect");
    }

    // The field is the host's own.
    {
        const std::scoped_lock lock (marking);
        effect->user = this;
    }
    // Opened only after the marking, so that calls the plug-in makes while opening reach
    // onHostCall.
    dispatch (vst2::effOpen);
}

Vst2Effect::~Vst2Effect()
{
    // The effect's code lives in the module, so it must close before the module goes.
    dispatch (vst2::effClose);
    dlclose (module);
}

std::intptr_t Vst2Effect::dispatch (int opcode, int index, std::intptr_t value, void* pointer, float number) const
{
    return effect->dispatcher (effect, opcode, index, value, pointer, number);
}

void Vst2Effect::start (float sampleRate, int maxBlockSize) const
{
    dispatch (vst2::effSetSampleRate, 0, 0, nullptr, sampleRate);
    dispatch (vst2::effSetBlockSize, 0, maxBlockSize);
    dispatch (vst2::effMainsChanged, 0, 1);
}

void Vst2Effect::process (float** inputs, float** outputs, int frames) const
{
    effect->processReplacing (effect, inputs, outputs, frames);
}

void Vst2Effect::process (double** inputs, double** outputs, int frames) const
{
    effect->processDoubleReplacing (effect, inputs, outputs, frames);
}

int Vst2Effect::findParam (std::string_view namePrefix) const
{
    for (int index = 0; index < numParams(); ++index)
    {
        std::array<char, 64> text {};
        dispatch (vst2::effGetParamName, index, 0, text.data());
        if (std::string_view (text.data()).starts_with (namePrefix))
            return index;
    }
    return -1;
}

std::intptr_t Vst2Effect::answer (vst2::AEffect* effect, int opcode, int, std::intptr_t, void*, float)
{
    // Answered before looking at the effect, as the plug-in may ask while it is still being made.
    if (opcode == vst2::audioMasterVersion)
        return 2400;

    const Vst2Effect* host = nullptr;
    if (effect != nullptr)
    {
        const std::scoped_lock lock (marking);
        host = static_cast<const Vst2Effect*> (effect->user);
    }
    // The lock is already released here, so onHostCall may run on several threads at once.
    return host != nullptr && host->onHostCall ? host->onHostCall (opcode) : 0;
}
} // namespace test
