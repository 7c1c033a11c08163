#pragma once

#include "dsp/fft/FFTKernel.h"

#include <span>

namespace er3
{
/** Designs minimum-phase FIRs from magnitude curves, by folding the real cepstrum. Only init() allocates. */
class MinPhaseDesigner
{
public:
    /** The FIRs have `size` taps and end in the falling half of the window. */
    void init (int size, dsp1d::WindowType);

    /** `curveDb` has size / 2 + 1 values. It is kept above `floorDb` by a soft knee. */
    void designRow (std::span<double> fir, std::span<const double> curveDb, double floorDb) noexcept;

private:
    dsp1d::FFTKernel<double> fft;
    dsp1d::Windowing<double> window;
    dsp1d::ABuffer<dsp1d::MyComplex<double>> spectrum;
};
} // namespace er3
