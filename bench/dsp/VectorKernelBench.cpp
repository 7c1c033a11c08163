#include "dsp/buffers/ABuffer.h"
#include "dsp/math/CPUType.h"
#include "dsp/math/VectorKernels.h"
#include "support/Targets.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace
{
using dsp1d::CPUType;

/** The spectra of a convolver's multiply-add as eight long stereo slots meet it: `terms` products over `n` bins of
    spectra of `bins` bins, each kept as a convolver keeps it, a row of all its real parts and then all its imaginary
    parts. A later stage takes its older partitions in steps over consecutive stretches of bins, and the IR's spectra
    are different at every call. Those of a long IR's later stages are too many to stay in the nearer caches from one
    period to the next; a short IR's head stays near.
*/
class Spectra
{
public:
    Spectra (int n, int terms, int bins, bool far)
        : n (n),
          terms (terms),
          bins (bins),
          steps (std::max (bins / n, 1)),
          sets (std::max<int> ((std::size_t { 1 } << (far ? 24 : 17)) / (terms * 2 * bins * sizeof (double)), 2)),
          reach (far ? dsp1d::CacheReach::far : dsp1d::CacheReach::near),
          irs (sets * terms, 2 * bins),
          inputs (terms, 2 * bins),
          sum (1, 2 * bins),
          a (terms),
          b (terms)
    {
        irs.view().fill (0.25);
        inputs.view().fill (0.5);
    }

    /** Every step of every set of IR spectra, so that each turn does the same work. */
    int callsPerTurn() const noexcept { return sets * steps * std::max (1, 256 / (sets * steps)); }

    void call() noexcept
    {
        const int first = step * n;

        for (int t = 0; t < terms; ++t)
        {
            a[static_cast<std::size_t> (t)] = inputs[t] + first;
            b[static_cast<std::size_t> (t)] = irs[set * terms + t] + first;
        }

        dsp1d::splitComplexMultiplyAccumulate<double> (sum[0] + first, a.data(), b.data(), terms, nullptr, n, bins,
                                                       reach);
        benchmark::DoNotOptimize (sum[0]);

        if (++set == sets)
        {
            set = 0;
            step = (step + 1) % steps;
        }
    }

    const int n, terms, bins, steps, sets;
    const dsp1d::CacheReach reach; // As a convolver tells it.

private:
    dsp1d::ABuffer<double> irs, inputs, sum;
    std::vector<const double*> a, b;
    int set = 0, step = 0;
};

double threadSeconds() noexcept
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + 1e-9 * static_cast<double> (now.tv_nsec);
}

double medianOf (std::vector<double> values)
{
    const auto middle = values.begin() + static_cast<std::ptrdiff_t> (values.size() / 2);
    std::nth_element (values.begin(), middle, values.end());
    return *middle;
}

/** The build of one CPU level against the 256-bit loop, on the same spectra, in turns of all their steps each, so that
   both meet the same caches and the same machine: a busy neighbour falls on both alike. The counter "ratio" is the
   median of the ratios of turns taken one after the other; "measured" and "reference" are the median turns per bin and
    term, in seconds.
*/
template <CPUType::Level level>
void multiplyAdd (benchmark::State& state)
{
    Spectra spectra (static_cast<int> (state.range (0)), static_cast<int> (state.range (1)),
                     static_cast<int> (state.range (2)), state.range (3) != 0);
    CPUType::limitTo (level);

    if (CPUType::level() != level)
        state.SkipWithError ("This processor cannot run the level");

    const auto turn = [&spectra] (CPUType::Level at)
    {
        CPUType::limitTo (at);
        const auto start = threadSeconds();

        for (int call = 0; call < spectra.callsPerTurn(); ++call)
            spectra.call();

        return (threadSeconds() - start) / (spectra.callsPerTurn() * spectra.n * spectra.terms);
    };

    // A turn of each first, so that every spectrum has been met once before any is timed.
    turn (level);
    turn (CPUType::avx);
    std::vector<double> measured, reference, ratios;

    for ([[maybe_unused]] auto iteration : state)
    {
        measured.push_back (turn (level));
        reference.push_back (turn (CPUType::avx));
        ratios.push_back (measured.back() / reference.back());
    }

    CPUType::limitTo (CPUType::avx512);

    if (!ratios.empty())
    {
        state.counters["ratio"] = medianOf (ratios);
        state.counters["measured"] = medianOf (measured);
        state.counters["reference"] = medianOf (reference);
    }
}

void spectrumSizes (benchmark::internal::Benchmark* benchmark)
{
    // Eight 65,536-tap slots at 192 kHz in blocks of 64: a head's frame, then steps of the older partitions of each
    // later stage; and a short IR's head, which stays near.
    benchmark->Args ({ 129, 7, 129, 1 })
        ->Args ({ 104, 5, 513, 1 })
        ->Args ({ 408, 5, 2049, 1 })
        ->Args ({ 1640, 5, 8193, 1 })
        ->Args ({ 129, 15, 129, 0 })
        ->MinTime (0.3);
}

BENCHMARK (multiplyAdd<CPUType::avx2Fma>)->Name ("multiplyAddAvx2")->Apply (spectrumSizes);
BENCHMARK (multiplyAdd<CPUType::avx512>)->Name ("multiplyAddAvx512")->Apply (spectrumSizes);

bench::Target againstThe256BitLoop (const std::string& kernel, const std::string& shape)
{
    return { kernel + "/" + shape + ":ratio", "" };
}

const bench::Target kernelBuilds[] {
    againstThe256BitLoop ("multiplyAddAvx2", "129/7/129/1"),  againstThe256BitLoop ("multiplyAddAvx2", "104/5/513/1"),
    againstThe256BitLoop ("multiplyAddAvx2", "408/5/2049/1"), againstThe256BitLoop ("multiplyAddAvx2", "1640/5/8193/1"),
    againstThe256BitLoop ("multiplyAddAvx2", "129/15/129/0"),
};
} // namespace
