/*
 * Sizes the noise and hands out its sum ahead, preferring one already made by a sharing kernel to
 * computing it again.
 */
#include "dsp/convolution/ConvolutionNoise.h"

#include "dsp/convolution/PartitionPlan.h"

namespace dsp1d
{
template <typename T>
void ConvolutionNoise<T>::resize (int fftSize)
{
    noise.resize (fftSize);
    sums.resize (1, PartitionPlan::binsOf (fftSize / 2));
}

template <typename T>
const T* ConvolutionNoise<T>::sumAhead (int first, int count, int partitions) noexcept
{
    if (shared != nullptr)
        if (const T* known = shared->sumAhead (noise, first, count, partitions))
            return known;

    // Entry 0 of the result is bin `first`, so callers index from 0 to count - 1.
    T* const made = sums[0] + first;
    noise.sumAhead (made, first, count, partitions);
    return made;
}

template class ConvolutionNoise<float>;
template class ConvolutionNoise<double>;
} // namespace dsp1d
