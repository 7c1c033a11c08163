#pragma once

/** Sine and cosine in double precision that give the same bits on every processor.

    The C library picks its own sine and cosine, like its exponential, logarithm and power, by the processor: one build
    for processors with AVX2 and fused multiply-adds and others without, which round a few arguments in ten thousand
    apart. Everything that shapes the samples takes these instead, which are plain arithmetic in one order. They are
    within one unit in the last place of the true value to 823,550 radians (2^19 pi / 2), and still the same on every
    processor beyond, if less accurate there. Not a number or infinity gives not a number. Any thread.
*/
namespace platform
{
double sine (double x) noexcept;
double cosine (double x) noexcept;
} // namespace platform
