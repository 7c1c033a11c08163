#pragma once

#include <functional>

namespace dsp1d
{
template <typename T>
class FFTKernel;

/** Calls `foldRow (row, fft)` for every row of `count`, the rows side by side on as many threads as there are rows
    and cores that no other call of this in the process takes, each thread on a transform of its own of the size of
    `fft`, the calling thread on `fft`. A row's fold depends on nothing but the row and the transform's size, so each
    comes out as it would alone. Where no thread can be started, the rows are folded on the calling thread. What a
    fold throws is thrown here once the rows begun are done; no row begins after it. For the thread that loads a
    response. */
void foldSideBySide (int count, FFTKernel<double>& fft, const std::function<void (int, FFTKernel<double>&)>& foldRow);
} // namespace dsp1d
