/*
 * Wraps a few x86 instructions as plain functions that keep no state.
 */
#include "platform/Cpu.h"

#include <cpuid.h>

namespace platform
{
CpuidRegisters cpuid (std::uint32_t leaf) noexcept
{
    CpuidRegisters r;
    __cpuid_count (leaf, 0, r.eax, r.ebx, r.ecx, r.edx);
    return r;
}

std::uint64_t enabledRegisterStates() noexcept
{
    // Without OSXSAVE, XGETBV is itself an illegal instruction.
    if ((cpuid (1).ecx & bit_OSXSAVE) == 0)
        return 0;

    std::uint32_t low = 0, high = 0;
    // ECX 0 selects XCR0; the result comes back split over EDX and EAX.
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    // Widened before the shift, since shifting 32 bits by 32 is undefined.
    return (std::uint64_t { high } << 32) | low;
}

std::uint64_t timeStampCounter() noexcept
{
    return __builtin_ia32_rdtsc();
}

void cpuPause() noexcept
{
    __builtin_ia32_pause();
}
} // namespace platform
