#include "eq/cascade/TDF2Band.h"
#include "eq/design/BandDesign.h"
#include "eq/design/CascadeRinging.h"
#include "support/Targets.h"

#include <benchmark/benchmark.h>

#include <chrono>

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

/** What a band's design costs the audio thread with what it keeps of its ringing for the tail, timed in turns with
    the same design alone and with its ringing worked out at the single floor of -100 dB, as the tail once counted it.
    A dynamic band designs its filters at both ends of its range as well. Each turn moves the band, so that every design
    is new. */
void designWithRinging (benchmark::State& state, EQFilterType type, double slope, bool dynamic)
{
    using Clock = std::chrono::steady_clock;
    SectionCascade digital, analog;
    KeptRinging kept;
    Clock::duration alone {}, oneFloor {}, keeping {};
    int turn = 0;

    const auto designs = [&] (auto&& ringing)
    {
        const auto start = Clock::now();
        for (const double gainDb : { 6.0, 12.0, 0.0 })
        {
            const double frequency = 1000.0 + (++turn % 64);
            designBand (digital, analog, type, slope, frequency, 1.0, gainDb, gainDb, sampleRate);
            ringing();
            benchmark::DoNotOptimize (digital);

            if (!dynamic)
                break;
        }
        return Clock::now() - start;
    };

    for (auto _ : state)
    {
        alone += designs ([] {});
        oneFloor += designs ([&] { benchmark::DoNotOptimize (ringingLength (digital)); });
        keeping += designs ([&] { kept.store (digital); });
    }

    const auto us = [&] (Clock::duration total)
    { return std::chrono::duration<double, std::micro> (total).count() / (double) state.iterations(); };
    state.counters["designUs"] = us (alone);
    state.counters["oneFloorUs"] = us (oneFloor - alone);
    state.counters["keptUs"] = us (keeping - alone);
    state.counters["ratio"] = us (keeping) / us (oneFloor);
}

BENCHMARK_CAPTURE (designWithRinging, bell, bell, 2.0, false);
BENCHMARK_CAPTURE (designWithRinging, highPass8, highPass, 8.0, false);
BENCHMARK_CAPTURE (designWithRinging, dynamicBell, bell, 2.0, true);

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
    // A design with what it keeps of its ringing costs the audio thread no more than one with its ringing at one floor.
    { "designWithRinging/bell:ratio", "", 1.0 },
    { "designWithRinging/highPass8:ratio", "", 1.0 },
    { "designWithRinging/dynamicBell:ratio", "", 1.0 },
};
} // namespace
} // namespace dsp1d
