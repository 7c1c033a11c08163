#include "eq/cascade/TDF2Band.h"
#include "eq/design/BandDesign.h"
#include "support/Targets.h"

#include <benchmark/benchmark.h>

namespace dsp1d
{
namespace
{
using enum EQFilterType;

constexpr double sampleRate = 48000.0;
constexpr int blockLength = 512;

SectionCascade digitalBand (EQFilterType type, double slope, double frequency)
{
    SectionCascade digital, analog;
    designBand (digital, analog, type, slope, frequency, 1.0, 6.0, 6.0, sampleRate);
    return digital;
}

void design (benchmark::State& state, EQFilterType type, double slope)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (digitalBand (type, slope, 1000.0));
}

BENCHMARK_CAPTURE (design, bell, bell, 2.0);
BENCHMARK_CAPTURE (design, steepBell, bell, 15.5);
BENCHMARK_CAPTURE (design, steepHighPass, highPass, 16.0);
BENCHMARK_CAPTURE (design, sword, sword, 2.0);
BENCHMARK_CAPTURE (design, fittedCurve, bell250, 2.0);
BENCHMARK_CAPTURE (design, wall, wallLp, 2.0);

/** Times `filter` on a stereo block, refilled every time. */
void timeBlocks (benchmark::State& state, auto filter)
{
    std::vector<MyComplex<double>> block (blockLength);

    for (auto _ : state)
    {
        std::ranges::fill (block, MyComplex<double> { 0.5, -0.25 });
        filter (AudioBufferView<MyComplex<double>>::ofRow (block.data(), blockLength));
        benchmark::DoNotOptimize (block.data());
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockLength);
}

/** The yardstick: a bare transposed biquad on both channels, with no guard against denormals. */
void textbookBiquad (benchmark::State& state)
{
    const TDF2SectionCoefficients c (digitalBand (bell, 2.0, 5000.0).section (0));
    ChannelPair s1 {}, s2 {};

    timeBlocks (state,
                [&] (auto view)
                {
                    const InterleavedSamples samples { view[0] };

                    for (int i = 0; i < view.length; ++i)
                    {
                        const auto x = samples.load (i), y = c.b0 * x + s1;
                        s1 = c.b1 * x + s2 - c.a1 * y;
                        s2 = c.b2 * x - c.a2 * y;
                        samples.store (i, y);
                    }
                });
}

BENCHMARK (textbookBiquad);

void section (benchmark::State& state, double frequency, bool doubleDouble, bool fading)
{
    const SectionCascade designs[] { digitalBand (bell, 2.0, frequency), digitalBand (bell, 2.0, 1.1 * frequency) };
    std::unique_ptr<TDF2BandBase> band = std::make_unique<TDF2Band<16, 0>> (blockLength);
    setBandArithmetic (band, doubleDouble, blockLength, 2, {});
    band->setChannels (2);
    band->setSections (designs[0]);
    int count = 0;

    timeBlocks (state,
                [&] (auto view)
                {
                    if (fading)
                        band->setSections (designs[++count % 2]);

                    band->processPairs (view);
                });
}

BENCHMARK_CAPTURE (section, direct, 200.0, false, false);
BENCHMARK_CAPTURE (section, transposed, 5000.0, false, false);
BENCHMARK_CAPTURE (section, fading, 5000.0, false, true);
BENCHMARK_CAPTURE (section, doubleDouble, 5000.0, true, false);

const bench::Target targets[] {
    { "section/direct", "textbookBiquad", 2.0 },
    { "section/transposed", "textbookBiquad", 2.0 },
    { "design/bell", "textbookBiquad", 1.0 },
};
} // namespace
} // namespace dsp1d
