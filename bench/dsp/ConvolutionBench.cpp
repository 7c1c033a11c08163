/*
 * Compares the throughput of the crossfading convolver with two JUCE configurations at the same IR
 * lengths and block sizes, then looks at the spread of its block times and at the cost of changing
 * its IR. The wrapper class owns the convolver and its buffers, and has an IR playing by the time
 * it is constructed, so the timed loops need only call it.
 */
#include "dsp/convolution/CrossfadeIRConvolver.h"
#include "support/BlockTimes.h"
#include "support/ConvolverReference.h"
#include "support/Signals.h"
#include "support/Targets.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace bench;

/** One cabinet slot's convolver as the plug-in runs it: double precision, noise shaping on. */
class Ours
{
public:
    Ours (int taps, int blockSize, int channels = 1) : ir (channels, taps), input (channels, blockSize), output (input)
    {
        ir.copyFrom (dsp1d::AudioBufferView<const double>::ofRow (test::decayingNoise (taps).data(), taps));
        input.copyFrom (dsp1d::AudioBufferView<const double>::ofRow (test::noise (blockSize).data(), blockSize));

        convolver.setChannelMapping (miniwl::makeRef<dsp1d::ParallelFIRChannelMapping>());
        convolver.prepare (sampleRate, channels, blockSize);
        convolver.setIRSize (channels, taps);
        stageIR();
        // The block after staging takes the IR over, so running it here keeps that cost out of the
        // throughput figures.
        processBlock();
    }

    void stageIR() { convolver.stageIR (0, ir); }
    void processBlock() { convolver.process (output, input); }

private:
    dsp1d::CrossfadeIRConvolver convolver;
    // The output is constructed as a copy of the input, so it must stay declared after it.
    dsp1d::ABuffer<double> ir, input, output;
};

void cabinetSizes (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgsProduct ({ { 2048, 24000 }, { 64, 256 } })->MinTime (0.1)->Repetitions (3);
}

BENCHMARK (throughput<Ours>)->Name ("convolve")->Apply (cabinetSizes);
BENCHMARK (throughput<Juce<0>>)->Name ("juceUniform")->Apply (cabinetSizes);
BENCHMARK (throughput<Juce<2048>>)->Name ("juceNonUniform")->Apply (cabinetSizes);

// The size is taps, then block size, and has to match a pair from cabinetSizes: "2048/64" gives
// "convolve/2048/64".
bench::Target fasterThanJuce (const std::string& size)
{
    return { "convolve/" + size, "juceUniform/" + size + "|juceNonUniform/" + size, 0.75 };
}

const bench::Target speedTargets[] { fasterThanJuce ("2048/64"), fasterThanJuce ("2048/256"),
                                     fasterThanJuce ("24000/64"), fasterThanJuce ("24000/256") };

void blockTimes (benchmark::State& state)
{
    Ours convolver (65536, 64);
    bench::measureBlockTimes (state, convolver);
}

BENCHMARK (blockTimes)->Iterations (1 << 15)->Repetitions (5);
const bench::Target evenLoad { "blockTimes:p999Us", "blockTimes:meanUs", 10.0 };

/** The block in which the longest stereo IR is taken over. */
void switchIR (benchmark::State& state)
{
    Ours convolver (65536, 64, 2);

    for ([[maybe_unused]] auto iteration : state)
    {
        // Staging the same IR again is enough to cause another takeover, and its own cost is timed
        // along with the block.
        convolver.stageIR();
        convolver.processBlock();
    }
}

BENCHMARK (switchIR)->Unit (benchmark::kMicrosecond);
} // namespace
