/*
 * Times the nonlinear model's kernel on two channels of noise, once in steady playing and once on
 * the first block after a rest. Each benchmark prepares its own kernel and fills its buffers
 * before the timed loop, and the kernel carries its state from one iteration to the next. The
 * targets find their benchmarks by name, so a renamed registration needs the same change in its
 * target.
 */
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

/** A note's first block after a rest long enough for the gain to hold still: there the gain starts to move, and the
    stage may cost little more than it would going frame by frame.
*/
template <bool heldGainShortcut>
void nonlinearFirstBlock (benchmark::State& state)
{
    constexpr int blockSize = 1024, blocksOfRest = 32;
    const auto kernel = miniwl::makeRef<dsp1d::MarnivaultCompressorKernel> ("Nonlinear Model");
    kernel->prepare (sampleRate, blockSize);
    // The two instantiations differ only in this switch, so the ratio of their times shows what
    // the shortcut costs.
    kernel->setHeldGainShortcut (heldGainShortcut);

    dsp1d::ABuffer<double> noise (2, blockSize), rest (2, blockSize), output (noise);
    for (int channel = 0; channel < noise.rows(); ++channel)
        std::ranges::copy (test::noise (blockSize, static_cast<unsigned> (channel)), noise[channel]);

    const juce::ScopedNoDenormals noDenormals;
    for ([[maybe_unused]] auto iteration : state)
    {
        // The rest is repeated untimed in every iteration, since the previous noise block has set
        // the gain moving again; 32 blocks of 1024 give it 32768 frames to settle.
        state.PauseTiming();
        for (int block = 0; block < blocksOfRest; ++block)
            kernel->processBuffers (output, rest);
        state.ResumeTiming();

        kernel->processBuffers (output, noise);
    }
}

BENCHMARK (nonlinearFirstBlock<true>)->Name ("nonlinearFirstBlock")->MinTime (0.1)->Repetitions (5);
BENCHMARK (nonlinearFirstBlock<false>)->Name ("nonlinearFirstBlockFrameByFrame")->MinTime (0.1)->Repetitions (5);
// If the frame-by-frame block takes 100 us, the one with the shortcut may take 105 us.
const Target firstBlockTarget { "nonlinearFirstBlock", "nonlinearFirstBlockFrameByFrame", 1.05 };
} // namespace
