#pragma once

#include <atomic>

namespace dsp1d
{
/** The generation of vector instructions that the kernels use. Found once, when the module loads. Any thread. */
class CPUType
{
public:
    enum Level : int
    {
        sse2 = 0,
        sse41 = 1,
        avx = 2,
        avxFma = 3,
        avx2Fma = 4,
        avx512 = 5 ///< Only the kernels that gain from it have a build of their own; the others run that of avx2Fma.
    };

    struct Features
    {
        bool hasSSE41 = false, hasAVX = false, hasFMA = false, hasAVX2 = false, hasAVX512 = false;
    };

    CPUType();

    static Level level() noexcept;

    /** The best level that a processor with these features can run. */
    static Level levelFor (Features features) noexcept;

    /** Runs this machine as if it had nothing above `highest`, to compare the builds of a kernel. */
    static void limitTo (Level highest) noexcept;

private:
    const Level detected;
    std::atomic<Level> inUse;
};
} // namespace dsp1d
