#include "core/system/CPUID.h"

#include "core/singletons/ScopedSingleton.h"

#include <array>
#include <cstring>

namespace miniwl
{
namespace
{
constexpr std::uint32_t extendedLeaves = 0x80000000, firstBrandLeaf = 0x80000002, lastBrandLeaf = 0x80000004;
constexpr int fmaBit = 12, sse41Bit = 19, sse42Bit = 20, osxsaveBit = 27, avxBit = 28;            // Leaf 1, ECX.
constexpr int avx2Bit = 5, avx512fBit = 16, avx512dqBit = 17, avx512bwBit = 30, avx512vlBit = 31; // Leaf 7, EBX.
constexpr std::uint64_t xmmAndYmmStates = 0b110;
constexpr std::uint64_t maskAndZmmStates = 0b1110'0000; // The opmask registers, and the upper and the extra ZMM.

constexpr bool isSet (std::uint32_t word, int bit) noexcept
{
    return ((word >> bit) & 1) != 0;
}

/** The characters that registers hold, up to the first NUL. */
template <typename Registers>
juce::String textOf (const Registers& registers)
{
    char text[sizeof registers + 1] {};
    std::memcpy (text, &registers, sizeof registers);
    return juce::String::fromUTF8 (text);
}

[[maybe_unused]] const auto& readAtLoad = CPUID::get();
} // namespace

CPUID::Gut::Gut() : Gut (platform::cpuid, platform::enabledRegisterStates()) {}

CPUID::Gut::Gut (const std::function<platform::CpuidRegisters (std::uint32_t)>& query, std::uint64_t registerStates)
{
    const auto leaf0 = query (0);
    const auto highestExtended = query (extendedLeaves).eax;
    const auto readIfPresent = [&] (std::uint32_t leaf) {
        return leaf <= (leaf < extendedLeaves ? leaf0.eax : highestExtended) ? query (leaf)
                                                                             : platform::CpuidRegisters {};
    };

    const auto leaf1 = readIfPresent (1), leaf7 = readIfPresent (7), ext1 = readIfPresent (extendedLeaves + 1);
    leaf1Ecx = leaf1.ecx;
    leaf1Edx = leaf1.edx;
    leaf7Ebx = leaf7.ebx;
    leaf7Ecx = leaf7.ecx;
    ext1Ecx = ext1.ecx;
    ext1Edx = ext1.edx;
    systemSavesYmm = isSet (leaf1Ecx, osxsaveBit) && (registerStates & xmmAndYmmStates) == xmmAndYmmStates;
    systemSavesZmm = systemSavesYmm && (registerStates & maskAndZmmStates) == maskAndZmmStates;

    vendor = textOf (std::array { leaf0.ebx, leaf0.edx, leaf0.ecx });
    isIntelOrAmd = vendor == "GenuineIntel" || vendor == "AuthenticAMD";
    if (highestExtended >= lastBrandLeaf)
        brand = textOf (std::array { query (firstBrandLeaf), query (firstBrandLeaf + 1), query (lastBrandLeaf) });

    numLogicalCpus = std::max (1, juce::SystemStats::getNumCpus());
    numPhysicalCores = std::max (1, juce::SystemStats::getNumPhysicalCpus());
}

bool CPUID::Gut::hasSSE41() const noexcept
{
    return isSet (leaf1Ecx, sse41Bit);
}

bool CPUID::Gut::hasSSE42() const noexcept
{
    return isSet (leaf1Ecx, sse42Bit);
}

bool CPUID::Gut::hasAVX() const noexcept
{
    return systemSavesYmm && isSet (leaf1Ecx, avxBit);
}

bool CPUID::Gut::hasAVX2() const noexcept
{
    return systemSavesYmm && isSet (leaf7Ebx, avx2Bit);
}

bool CPUID::Gut::hasFMA() const noexcept
{
    return systemSavesYmm && isSet (leaf1Ecx, fmaBit);
}

bool CPUID::Gut::hasAVX512() const noexcept
{
    return systemSavesZmm && isSet (leaf7Ebx, avx512fBit) && isSet (leaf7Ebx, avx512dqBit)
           && isSet (leaf7Ebx, avx512bwBit) && isSet (leaf7Ebx, avx512vlBit);
}

const CPUID::Gut& CPUID::get()
{
    return ScopedSingleton<Gut>::get();
}
} // namespace miniwl
