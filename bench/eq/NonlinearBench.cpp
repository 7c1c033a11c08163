#include "eq/nonlinear/MarnivaultCompressorKernel.h"

#include "dsp/buffers/ABuffer.h"
#include "support/ConvolverReference.h"
#include "support/Targets.h"

namespace
{
using namespace bench;

void nonlinear (benchmark::State& state)
{
    const auto kernel = miniwl::makeRef<dsp1d::MarnivaultCompressorKernel> ("Nonlinear Model");
    kernel->prepare (sampleRate, 64);

    dsp1d::ABuffer<double> input (2, samplesPerIteration), output (input);
    for (int channel = 0; channel < input.rows(); ++channel)
        std::ranges::copy (test::noise (input.length(), static_cast<unsigned> (channel)), input[channel]);

    const juce::ScopedNoDenormals noDenormals;
    for ([[maybe_unused]] auto iteration : state)
        kernel->processBuffers (output, input);

    reportTimePerSample (state);
}

BENCHMARK (nonlinear)->MinTime (0.1)->Repetitions (3);
const Target speedTarget { "nonlinear", "juceUniform/2048/64", 2.0 };
} // namespace
