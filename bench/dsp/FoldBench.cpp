#include "dsp/buffers/AudioBufferView.h"
#include "dsp/fft/FFTKernel.h"
#include "dsp/resampling/Resample.h"
#include "support/Signals.h"
#include "support/Targets.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace
{
/** Noise of 40 ms through `poles` poles at `hz`, cut at its peak and then to `length` samples: the cabinets whose
    folds from rates just under 44.1 kHz take longest, as a loader meets them. */
std::vector<float> cabinet (double rate, int poles, double hz, unsigned seed, int length)
{
    auto ir = test::decayingNoise (static_cast<int> (0.04 * rate), seed);
    const double pole = std::exp (-2 * std::numbers::pi * hz / rate);

    for (int stage = 0; stage < poles; ++stage)
    {
        double state = 0;

        for (auto& sample : ir)
            sample = state = (1 - pole) * sample + pole * state;
    }

    const auto peak = std::ranges::max_element (ir, {}, [] (double x) { return std::abs (x); });
    std::vector<float> cut (peak, peak + std::min<long> (length, ir.end() - peak));
    return cut;
}

/** The response of a cabinet from `fileRate` folded to `sessionRate`, once per iteration, as a cabinet slot loads it.
 */
void fold (benchmark::State& state, double fileRate, double sessionRate, int poles, double hz, unsigned seed)
{
    const auto ir = cabinet (fileRate, poles, hz, seed, 1000);
    const auto view = dsp1d::AudioBufferView<const float>::ofRow (ir.data(), static_cast<int> (ir.size()));

    for ([[maybe_unused]] auto iteration : state)
        benchmark::DoNotOptimize (
            dsp1d::resampleResponse (view, static_cast<float> (sessionRate), static_cast<float> (fileRate)));
}

/** What the fold's time is counted in: one real transform of 2^17 points, the size of the finer bins that its
    searches read a fold on, forward and back. */
void transform (benchmark::State& state)
{
    constexpr int points = 1 << 17;
    dsp1d::FFTKernel<double> fft (points);
    const auto x = test::noise (points);
    std::vector<double> re (points / 2 + 1), im (points / 2 + 1), back (points);

    for ([[maybe_unused]] auto iteration : state)
    {
        fft.forwardRawSplit (re.data(), im.data(), dsp1d::AudioBufferView<const double>::ofRow (x.data(), points));
        fft.inverseRawSplit (back.data(), re.data(), im.data());
        benchmark::DoNotOptimize (back.data());
    }
}

BENCHMARK_CAPTURE (fold, steepTo48k, 38800, 48000, 8, 3000, 11)->Unit (benchmark::kSecond)->Iterations (1);
BENCHMARK_CAPTURE (fold, darkTo44k, 37462, 44100, 4, 5000, 5)->Unit (benchmark::kSecond)->Iterations (1);
BENCHMARK (transform)->MinTime (0.2);

// Reported only: each fold's time counted in transforms of the same machine in the same run. A loader waits this long
// once per cabinet and rate; the figure moves only with the work the fold does.
const bench::Target foldTargets[] { { "fold/steepTo48k", "transform" }, { "fold/darkTo44k", "transform" } };
} // namespace
