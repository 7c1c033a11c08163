#pragma once

#include <immintrin.h>

/** Builds of one kernel for each generation of x86 vector instructions.

    A kernel is a callable that captures by value. Each `run...` function inlines it, with all that it calls, into a
    body compiled for one instruction set. None enables fused multiply-add, so every build rounds alike.
*/
namespace platform
{
template <typename Kernel>
[[gnu::flatten, gnu::noinline]] auto runSse2 (Kernel kernel) noexcept
{
    return kernel();
}

template <typename Kernel>
[[gnu::flatten, gnu::target ("sse4.1")]] auto runSse41 (Kernel kernel) noexcept
{
    return kernel();
}

template <typename Kernel>
[[gnu::flatten, gnu::target ("avx")]] auto runAvx (Kernel kernel) noexcept
{
    return kernel();
}

template <typename Kernel>
[[gnu::flatten, gnu::target ("avx2")]] auto runAvx2 (Kernel kernel) noexcept
{
    return kernel();
}

/** Zeroes the upper halves of the 256-bit registers. Needs AVX. */
[[gnu::target ("avx")]] inline void zeroUpperRegisterHalves() noexcept
{
    _mm256_zeroupper();
}
} // namespace platform
