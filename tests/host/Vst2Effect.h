#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace vst2
{
#include <pluginterfaces/vst2.x/aeffect.h>
}

namespace test
{
/** The built VST2 plug-in driven through its own entry points, with no hosting classes between, so that a test can
    send whatever a careless host sends, from whichever threads it likes. Each instance opens the module once more. */
class Vst2Effect
{
public:
    /** Answers the plug-in's calls to the host but the version, on the thread that makes them. */
    using HostCall = std::function<std::intptr_t (int opcode)>;

    /** Creates and opens the effect, which stays suspended. Without an answer, every call is answered 0. Throws if the
        module doesn't load. */
    explicit Vst2Effect (HostCall = {});
    ~Vst2Effect();
    Vst2Effect (const Vst2Effect&) = delete;
    Vst2Effect& operator= (const Vst2Effect&) = delete;

    std::intptr_t dispatch (int opcode, int index = 0, std::intptr_t value = 0, void* pointer = nullptr,
                            float number = 0.0f) const;

    /** Announces the rate and the largest block, then resumes, as a careful host does. */
    void start (float sampleRate, int maxBlockSize) const;

    void process (float** inputs, float** outputs, int frames) const;
    void process (double** inputs, double** outputs, int frames) const;

    void setParameter (int index, float value) const { effect->setParameter (effect, index, value); }

    int numInputs() const { return effect->numInputs; }
    int numOutputs() const { return effect->numOutputs; }
    int numParams() const { return effect->numParams; }
    int flags() const { return effect->flags; }

    /** The host index of the parameter whose name starts so, or -1. */
    int findParam (std::string_view namePrefix) const;

private:
    static std::intptr_t answer (vst2::AEffect*, int opcode, int, std::intptr_t, void*, float);

    const HostCall onHostCall;
    void* module;
    vst2::AEffect* effect;
};
} // namespace test
