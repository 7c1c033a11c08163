#include "dsp/math/CPUType.h"
#include "dsp/math/VectorKernels.h"
#include "support/Targets.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

namespace
{
/** The multiply-add of a convolver as eight long stereo slots meet it: `terms` products over spectra of `n` bins, the
    IR's spectra different at every call and too many to stay in the nearer caches, as a long IR's are from one frame
    to the next. Run at one CPU level, to compare the builds of the kernel.
*/
template <dsp1d::CPUType::Level level>
void multiplyAdd (benchmark::State& state)
{
    constexpr std::size_t workingSet = std::size_t { 16 } << 20;
    const int n = static_cast<int> (state.range (0)), terms = static_cast<int> (state.range (1));
    const auto spectrum = 2 * static_cast<std::size_t> (n);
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
        dsp1d::splitComplexMultiplyAccumulate<double> (sum.data(), a.data(), b.data(), terms, nullptr, n, n);
        benchmark::DoNotOptimize (sum.data());
    }

    dsp1d::CPUType::limitTo (dsp1d::CPUType::avx512);
    state.counters["perBin"] = benchmark::Counter (static_cast<double> (state.iterations()) * n * terms,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void spectrumSizes (benchmark::internal::Benchmark* benchmark)
{
    // A head's frame, then steps of the older partitions of later stages.
    benchmark->Args ({ 129, 7 })
        ->Args ({ 104, 5 })
        ->Args ({ 408, 5 })
        ->Args ({ 1640, 5 })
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
    kernelOver256Bits ("multiplyAddAvx2", "129/7"),
    kernelOver256Bits ("multiplyAddAvx2", "104/5"),
    kernelOver256Bits ("multiplyAddAvx2", "408/5"),
    kernelOver256Bits ("multiplyAddAvx2", "1640/5"),
};
} // namespace
