#pragma once

#include "eq/bands/KernelContext.h"

namespace dsp1d
{
/** One choice of "Mix Phase Crossover Freq.". */
struct MixCrossover
{
    double lowerHz, upperHz; ///< Between these, a band's gain passes from its recursive filter to the FIR.
    int firLength;           ///< Long enough to resolve the lower corner.

    /** An unknown choice counts as the first. */
    static MixCrossover ofChoice (int index) noexcept;
};

/** The share of a band's gain, in decibels, that its recursive filter carries. It is 1 except in the "Mix" mode, where
    it falls to 0 across the crossover, linearly in log frequency.
*/
double mixPhaseCrossoverWeight (double frequency, double sampleRate, PhaseMode, int crossoverIndex) noexcept;
} // namespace dsp1d
