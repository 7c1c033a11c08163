#pragma once

namespace dsp1d
{
/** The kernel sums its taps in groups of this many. */
inline constexpr int sincTapGroup = 8;

/** The most rows that one call of the kernel interpolates. They share the weights, which cost the most to find. */
inline constexpr int sincMaxRows = 2;

struct SincKernelArgs
{
    const float* table;              ///< One side of the interpolation kernel.
    int maxTaps;                     ///< On each side; a multiple of sincTapGroup.
    float tapsAtUnitRatio;           ///< On each side.
    float tablePointsPerUnit;        ///< Table points from one input sample to the next.
    const float* input[sincMaxRows]; ///< Each needs maxTaps samples before the first position and after the last.
    const float* ratios;             ///< One for each output. Above 1 it stretches the kernel, which lowers the cutoff.
    float* output[sincMaxRows];
    int rows; ///< 1 to sincMaxRows, all at the same positions.
    int outputCount;
    int inputLimit;  ///< The kernel stops once the index has reached this.
    int* inputIndex; ///< Read and written.
    float* fraction; ///< The position past the index, 0..1. Read and written.
    int* produced;   ///< Receives the number of outputs, unless outputCount is 0.
    float stepScale; ///< Input samples per output at ratio 1.
};

/** Windowed-sinc interpolation. Each output is divided by the sum of its weights, so a constant passes unchanged.

    Every row comes out as it would on its own: to the bit, whatever the number of rows and the CPU level.
*/
void sincInterpolateKernel (const SincKernelArgs& args) noexcept;
} // namespace dsp1d
