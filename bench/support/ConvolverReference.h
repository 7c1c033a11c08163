#pragma once

#include "support/Signals.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>

/** @file The yardstick of the speed targets. */
namespace bench
{
inline constexpr double sampleRate = 48000.0;

// An iteration covers whole periods of both convolvers' tails.
inline constexpr int samplesPerIteration = 8192;

/** Blocks of noise that do not repeat within an iteration, so that a convolver meets a new input frame each time, as in
    a song. The last block may reach a little beyond the iteration.
*/
class NoiseBlocks
{
public:
    explicit NoiseBlocks (int blockSize)
        : length (blockSize), samples (test::noise ((samplesPerIteration + blockSize - 1) / blockSize * blockSize))
    {}

    /** The next block's first sample. */
    const double* next() noexcept
    {
        const auto* const block = samples.data() + position;
        position = (position + static_cast<std::size_t> (length)) % samples.size();
        return block;
    }

    int blockSize() const noexcept { return length; }

private:
    int length;
    test::Signal samples;
    std::size_t position = 0;
};

inline void reportTimePerSample (benchmark::State& state)
{
    state.counters["perSample"] = { samplesPerIteration,
                                    benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert };
}

/** JUCE's mono convolver, uniform for a head size of 0. */
template <int headSize>
class Juce
{
public:
    Juce (int taps, int blockSize) : blocks (blockSize), input (1, blockSize), output (input)
    {
        using Convolution = juce::dsp::Convolution;
        convolver.loadImpulseResponse (bufferOf (test::decayingNoise (taps)), sampleRate, Convolution::Stereo::no,
                                       Convolution::Trim::no, Convolution::Normalise::no);

        // Preparing after loading makes the IR take effect at once.
        convolver.prepare ({ sampleRate, static_cast<juce::uint32> (blockSize), 1 });

        if (convolver.getCurrentIRSize() != taps)
            throw std::logic_error ("JUCE's convolver has not taken the IR");
    }

    void processBlock()
    {
        std::copy_n (blocks.next(), blocks.blockSize(), input.getWritePointer (0));
        juce::dsp::AudioBlock<float> out (output);
        convolver.process (
            juce::dsp::ProcessContextNonReplacing<float> (juce::dsp::AudioBlock<const float> (input), out));
    }

private:
    static juce::AudioBuffer<float> bufferOf (const test::Signal& signal)
    {
        juce::AudioBuffer<float> buffer (1, static_cast<int> (signal.size()));
        std::ranges::transform (signal, buffer.getWritePointer (0), [] (double x) { return static_cast<float> (x); });
        return buffer;
    }

    juce::dsp::Convolution convolver { juce::dsp::Convolution::NonUniform { headSize } };
    NoiseBlocks blocks;
    juce::AudioBuffer<float> input, output;
};

/** One for each cabinet slot. */
class EightOfJuce
{
public:
    EightOfJuce (int taps, int blockSize)
    {
        for (auto& convolver : convolvers)
            convolver = std::make_unique<Juce<0>> (taps, blockSize);
    }

    void processBlock()
    {
        for (auto& convolver : convolvers)
            convolver->processBlock();
    }

private:
    std::array<std::unique_ptr<Juce<0>>, 8> convolvers;
};

/** Takes the number of taps and the block size as its arguments. */
template <typename Convolver>
void throughput (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (1));
    Convolver convolver (static_cast<int> (state.range (0)), blockSize);

    for ([[maybe_unused]] auto iteration : state)
        for (int done = 0; done < samplesPerIteration; done += blockSize)
            convolver.processBlock();

    reportTimePerSample (state);
}

} // namespace bench
