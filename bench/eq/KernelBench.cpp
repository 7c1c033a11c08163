#include "eq/kernel/ZEQKernel.h"
#include "support/ConvolverReference.h"
#include "support/Targets.h"

namespace
{
using namespace bench;

constexpr int blockSize = 64;

/** Times the stereo kernel on blocks of noise, after `move (blocks played)` before each. */
void timeBlocks (benchmark::State& state, dsp1d::ZEQKernel& kernel, auto move)
{
    kernel.prepare (sampleRate, 2, blockSize);
    const auto noise = test::noise (blockSize);
    dsp1d::ABuffer<double> block (2, blockSize);
    const juce::ScopedNoDenormals noDenormals;
    int moves = 0;

    for ([[maybe_unused]] auto iteration : state)
    {
        for (int done = 0; done < samplesPerIteration; done += blockSize)
        {
            move (moves++);
            block.copyFrom (dsp1d::AudioBufferView<const double>::ofRow (noise.data(), blockSize));
            kernel.process (block);
        }
    }

    reportTimePerSample (state);
}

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

    timeBlocks (state, kernel, [] (int) {});
}

/** 24 bells in the "Mix" mode with its longest FIR, one of them moving in every block, so that every block designs the
    FIR anew. */
void mixRebuild (benchmark::State& state)
{
    dsp1d::ZEQKernel kernel (false, 24, 40.0);

    for (int i = 0; i < 24; ++i)
        kernel.getBand (i).resetBand (true, dsp1d::EQFilterType::bell, 100.0f + 500.0f * static_cast<float> (i), 1.0f,
                                      3.0f);

    constexpr int longestMixFir = 5;
    kernel.getParam (dsp1d::ZEQKernel::mixCrossoverId)->setIndex (longestMixFir);
    kernel.getParam (dsp1d::ZEQKernel::phaseModeId)->setIndex (static_cast<int> (dsp1d::PhaseMode::mix));
    timeBlocks (state, kernel,
                [&] (int moves)
                { kernel.getBand (moves % 24).getParam (dsp1d::BandParamId::gain)->setValue (moves % 7); });
}

/** 24 bands of one kind whose frequencies move in every block, as while automation turns a knob: every block designs
    every band anew (a dynamic one its filters at both ends of its range too), with what the tail keeps of them. */
void movingBands (benchmark::State& state)
{
    using Id = dsp1d::BandParamId;
    enum Kind
    {
        bell,
        highPass8,
        dynamicBell
    };
    const auto kind = static_cast<Kind> (state.range (0));
    dsp1d::ZEQKernel kernel (false, 24, 40.0);

    for (int i = 0; i < 24; ++i)
    {
        auto& band = kernel.getBand (i);
        band.resetBand (true, kind == highPass8 ? dsp1d::EQFilterType::highPass : dsp1d::EQFilterType::bell,
                        80.0f + 400.0f * static_cast<float> (i), 1.0f, 3.0f);
        if (kind == highPass8)
            band.getParam (Id::slope)->setValue (8.0);
        band.getParam (Id::dynamicOn)->setBool (kind == dynamicBell);
        band.getParam (Id::aboveRange)->setValue (-6.0);
    }

    timeBlocks (state, kernel,
                [&] (int moves)
                {
                    for (int i = 0; i < 24; ++i)
                        kernel.getBand (i).getParam (Id::frequency)->setValue (80.0 + 400.0 * i + (moves % 2) * 20.0);
                });
}

BENCHMARK (throughput<Juce<0>>)->Name ("juceUniform")->Args ({ 2048, blockSize })->MinTime (0.1)->Repetitions (3);
BENCHMARK (bells<false>)->Name ("bells")->Arg (0)->Arg (24)->MinTime (0.1)->Repetitions (3);
BENCHMARK (bells<true>)->Name ("dynamicBells")->Arg (1)->MinTime (0.1);
BENCHMARK (mixRebuild)->Name ("mixRebuild")->MinTime (0.1);
BENCHMARK (movingBands)->Name ("movingBands")->DenseRange (0, 2)->MinTime (0.1);

const Target speedTargets[] { { "bells/24", "juceUniform/2048/64", 1.5 },
                              { "bells/0", "juceUniform/2048/64", 0.15 },
                              // Only the band that moved is evaluated again; all 24 took eight times as long.
                              { "mixRebuild", "juceUniform/2048/64", 150.0 } };
} // namespace
