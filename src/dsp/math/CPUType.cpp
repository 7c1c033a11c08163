/*
 * Turns the processor's feature flags into one level, held by a single shared object whose atomic
 * copy limitTo() can lower while other threads read it.
 */
#include "dsp/math/CPUType.h"

#include "core/singletons/ScopedSingleton.h"
#include "core/system/CPUID.h"

#include <algorithm>

namespace dsp1d
{
namespace
{
CPUType::Features usableFeatures()
{
    using miniwl::CPUID;
    return { CPUID::hasSSE41(), CPUID::hasAVX(), CPUID::hasFMA(), CPUID::hasAVX2(), CPUID::hasAVX512() };
}

CPUType& instance()
{
    return miniwl::ScopedSingleton<CPUType>::get();
}

// The first call allocates, so it must not be left to the audio thread.
[[maybe_unused]] const auto levelAtLoad = CPUType::level();
} // namespace

CPUType::CPUType() : detected (levelFor (usableFeatures())), inUse (detected) {}

CPUType::Level CPUType::level() noexcept
{
    return instance().inUse.load (std::memory_order_relaxed);
}

CPUType::Level CPUType::levelFor (Features features) noexcept
{
    // Each level needs all that its build uses: AVX2 without FMA falls through to avx, and AVX-512
    // counts only on top of both.
    if (features.hasAVX2 && features.hasFMA)
        return features.hasAVX512 ? avx512 : avx2Fma;

    if (features.hasAVX)
        return features.hasFMA ? avxFma : avx;

    return features.hasSSE41 ? sse41 : sse2;
}

void CPUType::limitTo (Level highest) noexcept
{
    auto& type = instance();
    // Taking the minimum with the detected level means a later, higher limit restores it but never
    // exceeds it.
    type.inUse.store (std::min (type.detected, highest), std::memory_order_relaxed);
}
} // namespace dsp1d
