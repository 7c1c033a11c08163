#pragma once

#include "core/memory/RefObj.h"
#include "dsp/buffers/ABuffer.h"

namespace dsp1d
{
enum class WindowType : int
{
    hann = 0,
    hamming = 1,
    blackman = 2,
    blackmanHarris = 3,
    blackmanNuttall = 4,
    flatTop = 5,
    kaiser20 = 6,
    kaiser40 = 7,
    confinedGaussian = 8,
    triangle = 9, ///< Without zeros at its ends.
    nuttall = 10,
    raisedCosine = 11,
    raisedCosineCubed = 12,
    rectangular = 13
};

/** What windowed samples are divided by. */
enum class WindowNorm : int
{
    none = 0,
    bySum = 1,
    byMean = 2
};

/** Writes `length` values of a symmetric window. A periodic window of even length is a 0 followed by the symmetric
    window that is one shorter.
*/
template <typename T>
void fillWindowTable (T* table, int length, WindowType type, bool periodic) noexcept;

/** The Kaiser window of shape `beta` at x, which runs from -1 to 1. It is 1 at the centre. */
double kaiserWindowAt (double x, double beta) noexcept;

/** A window table for float or double. One thread at a time; only init() allocates.

    The rectangular window has no table: it leaves samples as they are, whatever the normalisation.
*/
template <typename T>
class Windowing : public miniwl::RefObj
{
public:
    /** A length of -1 keeps the table's length. No type reads the parameter. */
    void init (int newLength, WindowType newType, bool makePeriodic, T newParameter = -1);

    /** Multiplies every row, which is as long as the window. */
    void apply (AudioBufferView<T> dst, AudioBufferView<const T> src,
                WindowNorm norm = WindowNorm::none) const noexcept;
    void applyInPlace (AudioBufferView<T> view, WindowNorm norm = WindowNorm::none) const noexcept
    {
        apply (view, view, norm);
    }

    /** Multiplies every row by as many of the window's last values: its falling half, if it is twice as long. */
    void applyTailInPlace (AudioBufferView<T> view, WindowNorm norm = WindowNorm::none) const noexcept;

    void releaseTable() noexcept { table = {}; }

    WindowType getType() const noexcept { return type; }
    int getLength() const noexcept { return length; }
    bool isPeriodic() const noexcept { return periodic; }
    T getParameter() const noexcept { return parameter; }

private:
    void normalise (AudioBufferView<T> view, WindowNorm norm) const noexcept;

    ABuffer<T> table;
    T sum = 1, mean = 1;
    int length = 0;
    WindowType type = WindowType::rectangular;
    bool periodic = true;
    T parameter = -1;
};
} // namespace dsp1d
