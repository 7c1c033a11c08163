#pragma once

#include "dsp/math/CPUType.h"
#include "platform/simd/InstructionSets.h"

namespace dsp1d
{
/** Runs the build of `kernel` that suits the CPU level. The kernel should capture by value. */
template <typename Kernel>
auto dispatch (Kernel kernel) noexcept
{
    switch (CPUType::level())
    {
        case CPUType::avx512:
        case CPUType::avx2Fma: return platform::runAvx2 (kernel);
        case CPUType::avxFma:
        case CPUType::avx: return platform::runAvx (kernel);
        case CPUType::sse41: return platform::runSse41 (kernel);
        case CPUType::sse2: break;
    }

    return platform::runSse2 (kernel);
}

/** Runs step (0) ... step (n - 1) as a vector loop. No step may touch what another step writes. */
template <typename Step>
void vectorLoop (int n, Step step) noexcept
{
    dispatch (
        [n, step]
        {
#ifndef __clang__
#pragma GCC ivdep
#endif
            for (int i = 0; i < n; ++i)
                step (i);
        });
}
} // namespace dsp1d
