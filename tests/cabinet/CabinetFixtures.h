/*
 * Carries audio between the tests' double signals and the float buffers of the cabinet code, and
 * drives a module or a loader with them. Signals are copies, so they outlast the file or buffer
 * they were read from. A response goes through floatRows into a loader by setIR, and play then
 * streams stereo input through the module block by block, in place.
 */
#pragma once

#include "cabinet/data/DspData.h"
#include "cabinet/slots/GuitarIRLoaderGroup.h"
#include "framework/wav/WavFile.h"
#include "support/StereoStream.h"

#include <initializer_list>

namespace test
{
inline Signal signalOf (dsp1d::AudioBufferView<const float> samples, int row = 0)
{
    return { samples[row], samples[row] + samples.length };
}

inline dsp1d::ABuffer<float> floatRows (std::initializer_list<Signal> rows)
{
    // The first row sets the length, so there must be one, and no later row may be longer.
    dsp1d::ABuffer<float> buffer ((int) rows.size(), (int) rows.begin()->size());

    for (int r = 0; const auto& row : rows)
        std::ranges::transform (row, buffer[r++], [] (double x) { return (float) x; });

    return buffer;
}

/** One channel of a file under "/GuitarCabinets/". */
inline Signal builtInFile (const std::string& name, int row = 0)
{
    const auto file = er3::dspDataLookup ("/GuitarCabinets/" + name);
    return signalOf (dsp1d::readWavMemory (file.data, file.size), row);
}

/** a * x + b * y, over the length of the shorter. */
inline Signal mixOf (double a, const Signal& x, double b, const Signal& y)
{
    Signal sum (std::min (x.size(), y.size()));

    for (std::size_t i = 0; i < sum.size(); ++i)
        sum[i] = a * x[i] + b * y[i];

    return sum;
}

inline Signal scaled (double gain, const Signal& x)
{
    // x is also the second signal, at no weight, so that the sum keeps its full length.
    return mixOf (gain, x, 0.0, x);
}

/** The largest difference, as a share of the expected signal's peak. */
inline double relativeError (const Signal& actual, const Signal& expected)
{
    return maxDifference (actual, expected) / peak (expected);
}

inline Stereo play (dsp1d::SignalChainModule<double>& module, const Stereo& input, int blockSize = 128)
{
    return streamInBlocks (input, blockSize, [&] (auto block) { module.processBuffers (block, block); });
}

inline Stereo stereoImpulse (int length)
{
    return { impulse (length), impulse (length) };
}

inline void setIR (er3::GuitarIRLoader& loader, std::initializer_list<Signal> rows, double sampleRate)
{
    loader.editTogether ([&] { loader.irProcessorChain().setRawData (floatRows (rows), (float) sampleRate); });
}
} // namespace test
