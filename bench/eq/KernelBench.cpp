#include "eq/kernel/ZEQKernel.h"
#include "support/ConvolverReference.h"
#include "support/Targets.h"

namespace
{
using namespace bench;

constexpr int blockSize = 64;

/** The stereo kernel with as many bells as the argument says. */
template <bool dynamic>
void bells (benchmark::State& state)
{
    using Id = dsp1d::BandParamId;
    dsp1d::ZEQKernel kernel (false, 24, 40.0);

    for (int i = 0; i < state.range (0); ++i)
    {
        auto& band = kernel.getBand (i);
        band.resetBand (true, dsp1d::EQFilterType::bell, 80.0f + 400.0f * static_cast<float> (i), 1.0f,
                        i % 2 == 0 ? 3.0f : -3.0f);
        band.getParam (Id::dynamicOn)->setBool (dynamic);
        band.getParam (Id::aboveRange)->setValue (-6.0);
    }

    kernel.prepare (sampleRate, 2, blockSize);
    const auto noise = test::noise (blockSize);
    dsp1d::ABuffer<double> block (2, blockSize);
    const juce::ScopedNoDenormals noDenormals;

    for ([[maybe_unused]] auto iteration : state)
    {
        for (int done = 0; done < samplesPerIteration; done += blockSize)
        {
            block.copyFrom (dsp1d::AudioBufferView<const double>::ofRow (noise.data(), blockSize));
            kernel.process (block);
        }
    }

    reportTimePerSample (state);
}

BENCHMARK (throughput<Juce<0>>)->Name ("juceUniform")->Args ({ 2048, blockSize })->MinTime (0.1)->Repetitions (3);
BENCHMARK (bells<false>)->Name ("bells")->Arg (0)->Arg (24)->MinTime (0.1)->Repetitions (3);
BENCHMARK (bells<true>)->Name ("dynamicBells")->Arg (1)->MinTime (0.1);

const Target speedTargets[] { { "bells/24", "juceUniform/2048/64", 1.5 }, { "bells/0", "juceUniform/2048/64", 0.15 } };
} // namespace
