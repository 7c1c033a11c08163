#include "dsp/math/CPUType.h"

#include "platform/simd/InstructionSets.h"

#include <algorithm>

namespace dsp1d
{
namespace
{
CPUType::Features usableFeatures()
{
    const bool wide = platform::systemSupportsAvx();
    return { .hasSSE41 = __builtin_cpu_supports ("sse4.1") != 0,
             .hasAVX = wide,
             .hasFMA = __builtin_cpu_supports ("fma") != 0,
             .hasAVX2 = wide && __builtin_cpu_supports ("avx2") };
}

CPUType& instance()
{
    static CPUType type;
    return type;
}
} // namespace

CPUType::CPUType() : detected (levelFor (usableFeatures())), inUse (detected) {}

CPUType::Level CPUType::level() noexcept
{
    return instance().inUse.load (std::memory_order_relaxed);
}

CPUType::Level CPUType::levelFor (Features features) noexcept
{
    if (features.hasAVX2 && features.hasFMA)
        return avx2Fma;

    if (features.hasAVX)
        return features.hasFMA ? avxFma : avx;

    return features.hasSSE41 ? sse41 : sse2;
}

void CPUType::limitTo (Level highest) noexcept
{
    auto& type = instance();
    type.inUse.store (std::min (type.detected, highest), std::memory_order_relaxed);
}
} // namespace dsp1d
