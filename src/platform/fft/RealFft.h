#pragma once

#include <memory>

namespace platform
{
/** A real Fourier transform of one length, for float or double.

    A spectrum is size / 2 + 1 bins, each a (re, im) pair of `T`. Inputs are left intact, and no alignment is needed.
    One thread at a time may transform; powers of two up to 16384 do so without allocating. Creation and destruction
    take a process-wide lock, so they are not for the audio thread.
*/
template <typename T>
class RealFft
{
public:
    /** Null if the transform cannot be set up. */
    static std::unique_ptr<RealFft> create (int size);

    virtual ~RealFft() = default;

    /** Unscaled. */
    virtual void forward (T* spectrum, const T* samples) noexcept = 0;

    /** Divided by the size, so it undoes forward(). */
    virtual void inverse (T* samples, const T* spectrum) noexcept = 0;

    /** As forward(), with the bins split: their real parts into `re` and their imaginary parts into `im`. */
    virtual void forwardSplit (T* re, T* im, const T* samples) noexcept = 0;

    /** As inverse(), from bins split into their real parts and their imaginary parts. */
    virtual void inverseSplit (T* samples, const T* re, const T* im) noexcept = 0;
};
} // namespace platform
