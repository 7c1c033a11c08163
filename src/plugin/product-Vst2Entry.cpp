// The VST2 entry point. JUCE's own is renamed so that this one can stand in front of it.
//
// VST2 lets a host change the block size and the sample rate only while the plug-in is suspended, but hosts also do it
// while it runs. JUCE's wrapper then keeps the buffers and the preparation of the old size, and the next longer block
// overruns them. So such a change is made the lawful way: suspend, change, resume.

#include <mutex>
#include <unordered_map>

namespace Vst2
{
#include <pluginterfaces/vst2.x/aeffect.h>
}

extern "C" Vst2::AEffect* juceVSTPluginMain (Vst2::audioMasterCallback);

namespace
{
struct Settings
{
    bool resumed = false;
    Vst2::t_fstPtrInt blockSize = 0;
    float sampleRate = 0.0f;
};

// JUCE gives every effect the same dispatcher.
Vst2::AEffectDispatcherProc juceDispatcher = nullptr;

// Only the four opcodes that need it take the lock; the rest come straight through, from any thread.
std::mutex settingsLock;
std::unordered_map<Vst2::AEffect*, Settings> settingsOf;

Vst2::t_fstPtrInt dispatch (Vst2::AEffect* effect, int opcode, int index, Vst2::t_fstPtrInt value, void* pointer,
                            float number)
{
    const auto forward = [&] (int code, Vst2::t_fstPtrInt argument, float real)
    { return juceDispatcher (effect, code, index, argument, pointer, real); };

    switch (opcode)
    {
        case Vst2::effMainsChanged:
        {
            const std::scoped_lock lock (settingsLock);
            settingsOf[effect].resumed = value != 0;
            return forward (opcode, value, number);
        }

        case Vst2::effSetBlockSize:
        case Vst2::effSetSampleRate:
        {
            const std::scoped_lock lock (settingsLock);
            auto& settings = settingsOf[effect];
            const bool changes = opcode == Vst2::effSetBlockSize
                                     ? std::exchange (settings.blockSize, value) != value
                                     : std::exchange (settings.sampleRate, number) != number;
            if (!settings.resumed || !changes)
                return forward (opcode, value, number);

            forward (Vst2::effMainsChanged, 0, 0.0f);
            const auto result = forward (opcode, value, number);
            forward (Vst2::effMainsChanged, 1, 0.0f);
            return result;
        }

        case Vst2::effClose:
        {
            const std::scoped_lock lock (settingsLock);
            settingsOf.erase (effect);
            return forward (opcode, value, number);
        }

        default: return forward (opcode, value, number);
    }
}
} // namespace

extern "C" __attribute__ ((visibility ("default"))) Vst2::AEffect* VSTPluginMain (Vst2::audioMasterCallback host)
{
    auto* const effect = juceVSTPluginMain (host);
    if (effect != nullptr)
    {
        juceDispatcher = effect->dispatcher;
        effect->dispatcher = dispatch;
    }
    return effect;
}
