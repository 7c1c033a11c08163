#include "dsp/math/CPUType.h"
#include "dsp/math/VectorKernels.h"
#include "support/Targets.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

namespace
{
/** The multiply-add of a convolver as eight long stereo slots meet it: `terms` products over `n` bins of spectra of
    `binsOfPartition` bins, the IR's spectra different at every call. Those of a long IR's later stages are too many to
    stay in the nearer caches from one period to the next; a head's stay near. Run at one CPU level, to compare the
    builds of the kernel.
*/
template <dsp1d::CPUType::Level level>
void multiplyAdd (benchmark::State& state)
{
    const int n = static_cast<int> (state.range (0)), terms = static_cast<int> (state.range (1));
    const int binsOfPartition = static_cast<int> (state.range (2));
    const std::size_t workingSet = std::size_t { 1 } << (state.range (3) != 0 ? 24 : 17);
    const auto spectrum = static_cast<std::size_t> (binsOfPartition + n);
    const std::size_t irSets = std::max<std::size_t> (workingSet / (terms * spectrum * sizeof (double)), 2);

    std::vector<double> irs (irSets * terms * spectrum, 0.25), inputs (terms * spectrum, 0.5), sum (spectrum);
    std::vector<const double*> a (terms), b (terms);

    for (int t = 0; t < terms; ++t)
        a[static_cast<std::size_t> (t)] = inputs.data() + static_cast<std::size_t> (t) * spectrum;

    dsp1d::CPUType::limitTo (level);

    if (dsp1d::CPUType::level() != level)
        state.SkipWithError ("This processor cannot run the level");

    std::size_t set = 0;

    for ([[maybe_unused]] auto iteration : state)
    {
        for (int t = 0; t < terms; ++t)
            b[static_cast<std::size_t> (t)] = irs.data() + (set * terms + static_cast<std::size_t> (t)) * spectrum;

        set = (set + 1) % irSets;
        dsp1d::splitComplexMultiplyAccumulate<double> (sum.data(), a.data(), b.data(), terms, nullptr, n,
                                                       binsOfPartition);
        benchmark::DoNotOptimize (sum.data());
    }

    dsp1d::CPUType::limitTo (dsp1d::CPUType::avx512);
    state.counters["perBin"] = benchmark::Counter (static_cast<double> (state.iterations()) * n * terms,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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
        ->MinTime (0.1)
        ->Repetitions (3);
}

BENCHMARK (multiplyAdd<dsp1d::CPUType::avx>)->Name ("multiplyAdd256")->Apply (spectrumSizes);
BENCHMARK (multiplyAdd<dsp1d::CPUType::avx2Fma>)->Name ("multiplyAddAvx2")->Apply (spectrumSizes);
BENCHMARK (multiplyAdd<dsp1d::CPUType::avx512>)->Name ("multiplyAddAvx512")->Apply (spectrumSizes);

bench::Target kernelOver256Bits (const std::string& kernel, const std::string& bins)
{
    return { kernel + "/" + bins, "multiplyAdd256/" + bins };
}

const bench::Target kernelBuilds[] {
    kernelOver256Bits ("multiplyAddAvx2", "129/7/129/1"),  kernelOver256Bits ("multiplyAddAvx2", "104/5/513/1"),
    kernelOver256Bits ("multiplyAddAvx2", "408/5/2049/1"), kernelOver256Bits ("multiplyAddAvx2", "1640/5/8193/1"),
    kernelOver256Bits ("multiplyAddAvx2", "129/15/129/0"),
};
} // namespace
