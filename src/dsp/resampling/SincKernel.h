#pragma once

namespace dsp1d
{
/** The kernel sums its taps in groups of this many. */
inline constexpr int sincTapGroup = 8;

struct SincKernelArgs
{
    const float* table;       ///< One side of the interpolation kernel.
    int maxTaps;              ///< On each side; a multiple of sincTapGroup.
    float tapsAtUnitRatio;    ///< On each side.
    float tablePointsPerUnit; ///< Table points from one input sample to the next.
    const float* input;       ///< Needs maxTaps samples before the first position and after the last.
    const float* ratios;      ///< One for each output. Above 1 it stretches the kernel, which lowers the cutoff.
    float* output;
    int outputCount;
    int inputLimit;  ///< The kernel stops once the index has reached this.
    int* inputIndex; ///< Read and written.
    float* fraction; ///< The position past the index, 0..1. Read and written.
    int* produced;   ///< Receives the number of outputs, unless outputCount is 0.
    float stepScale; ///< Input samples per output at ratio 1.
};

/** Windowed-sinc interpolation. Each output is divided by the sum of its weights, so a constant passes unchanged. */
void sincInterpolateKernel (const SincKernelArgs& args) noexcept;
} // namespace dsp1d
