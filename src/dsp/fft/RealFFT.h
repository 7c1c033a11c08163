#pragma once

#include "dsp/math/MyComplex.h"
#include "platform/fft/RealFft.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <stdexcept>

namespace dsp1d::details
{
/** A transform of one row. Forward is unscaled and inverse divides by the length. One thread at a time. */
template <typename T>
class RealFFTBase
{
public:
    virtual ~RealFFTBase() = default;

    /** Not for the audio thread. Throws std::runtime_error, and stays as it was, if the transform cannot be set up.
        With a size below 1 the engine transforms nothing.
    */
    void prepare (int newSize)
    {
        if (newSize == preparedSize)
            return;

        auto fresh = newSize > 0 ? platform::RealFft<T>::create (transformLength (newSize)) : nullptr;

        if (newSize > 0 && fresh == nullptr)
            throw std::runtime_error ("ipp init bad");

        transform = std::move (fresh);
        preparedSize = newSize;
    }

    int size() const noexcept { return preparedSize; }
    int numBins() const noexcept { return std::max (preparedSize, 0) / 2 + 1; }

    void forward (MyComplex<T>* bins, const T* samples) noexcept
    {
        if (transform != nullptr)
            transform->forward (reinterpret_cast<T*> (bins), samples);
    }

    void inverse (T* samples, const MyComplex<T>* bins) noexcept
    {
        if (transform != nullptr)
            transform->inverse (samples, reinterpret_cast<const T*> (bins));
    }

    /** As forward() and inverse(), with the bins split into their real parts and their imaginary parts. */
    void forwardSplit (T* re, T* im, const T* samples) noexcept
    {
        if (transform != nullptr)
            transform->forwardSplit (re, im, samples);
    }

    void inverseSplit (T* samples, const T* re, const T* im) noexcept
    {
        if (transform != nullptr)
            transform->inverseSplit (samples, re, im);
    }

private:
    virtual int transformLength (int requestedSize) const noexcept = 0;

    std::unique_ptr<platform::RealFft<T>> transform;
    int preparedSize = -1;
};

/** Rounds its size down to a power of two. Never allocates while transforming, up to 16384 points. */
template <typename T>
class PowerOfTwoRealFFT final : public RealFFTBase<T>
{
    int transformLength (int requestedSize) const noexcept override
    {
        return static_cast<int> (std::bit_floor (static_cast<unsigned> (requestedSize)));
    }
};

/** Takes any size, odd or even. Sizes with large prime factors allocate while transforming. */
template <typename T>
class AnyLengthRealFFT final : public RealFFTBase<T>
{
    int transformLength (int requestedSize) const noexcept override { return requestedSize; }
};

using RealFloatFFT = PowerOfTwoRealFFT<float>;
using RealDoubleFFT = PowerOfTwoRealFFT<double>;
using OddRealFloatFFT = AnyLengthRealFFT<float>;
using OddRealDoubleFFT = AnyLengthRealFFT<double>;
} // namespace dsp1d::details
