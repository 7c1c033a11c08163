#pragma once

#include <cstdint>

namespace platform
{
/** The four registers that one CPUID query fills. */
struct CpuidRegisters
{
    std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

/** Runs CPUID for a leaf, with sub-leaf 0. */
CpuidRegisters cpuid (std::uint32_t leaf) noexcept;

/** XCR0: the register sets that the operating system saves on a context switch. 0 if it does not use XSAVE. */
std::uint64_t enabledRegisterStates() noexcept;

/** The processor's cycle counter. */
std::uint64_t timeStampCounter() noexcept;

/** Tells the processor that the caller is spinning. */
void cpuPause() noexcept;
} // namespace platform
