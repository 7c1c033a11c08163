#pragma once

#include "platform/Cpu.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

namespace miniwl
{
/** What the processor is and what it can run. Read once, when the module is loaded; any thread. */
struct CPUID
{
    struct Gut
    {
        /** Describes this machine. */
        Gut();

        /** Describes a processor that answers CPUID through `query` and whose XCR0 is `registerStates`. */
        Gut (const std::function<platform::CpuidRegisters (std::uint32_t leaf)>& query, std::uint64_t registerStates);

        bool hasSSE41() const noexcept;
        bool hasSSE42() const noexcept;

        /** These three also require that the operating system saves the YMM registers. */
        bool hasAVX() const noexcept;
        bool hasAVX2() const noexcept;
        bool hasFMA() const noexcept;

        /** AVX-512 F, DQ, BW and VL, which also require that the operating system saves the ZMM and mask registers. */
        bool hasAVX512() const noexcept;

        /** Feature words; 0 where the processor lacks the leaf. */
        std::uint32_t leaf1Ecx = 0, leaf1Edx = 0, leaf7Ebx = 0, leaf7Ecx = 0, ext1Ecx = 0, ext1Edx = 0;
        bool systemSavesYmm = false, systemSavesZmm = false;
        bool isIntelOrAmd = false;
        juce::String vendor, brand;
        int numPhysicalCores = 1, numLogicalCpus = 1;
    };

    static const Gut& get();

    static bool hasSSE41() { return get().hasSSE41(); }
    static bool hasAVX() { return get().hasAVX(); }
    static bool hasAVX2() { return get().hasAVX2(); }
    static bool hasFMA() { return get().hasFMA(); }
    static bool hasAVX512() { return get().hasAVX512(); }
    static int getNumPhysicalCores() { return get().numPhysicalCores; }
};
} // namespace miniwl
